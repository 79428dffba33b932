#include <vexil/registry/wine_prefix.h>

#include <vexil/testing/held_lock.h>
#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

using namespace vexil::registry;
using vexil::testing::HeldLock;
using vexil::testing::TempDir;
using vexil::testing::readFile;
using vexil::testing::writeFile;
namespace fs = std::filesystem;

namespace {

const std::string kSystem =
    "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win32\n\n"
    "[Software\\\\Borland\\\\Delphi\\\\7.0] 1797337978\n#time=1dd8c906ab7e1dc\n\"RootDir\"=\"C:\\\\D7\"\n";
const std::string kUser =
    "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win32\n\n"
    "[Software\\\\Borland\\\\Delphi\\\\7.0\\\\Known Packages] 1797337979\n#time=1dd8c906b60a2d6\n"
    "\"a.bpl\"=\"DelphiX\"\n\"b.bpl\"=\"Other\"\n";

class WinePrefixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix = tmp / "prefix";
        writeFile(prefix / "system.reg", kSystem);
        writeFile(prefix / "user.reg", kUser);
        places.runUser = tmp / "run/user";
        places.tmp = tmp / "tmpdir";
        places.upstreamTmp = tmp / "tmp";
        places.uid = 1000;
    }

    std::string serverName() const { return vexil::testing::wineServerFolderName(prefix); }

    void deleteKnownPackage(WinePrefixStore& store, const std::string& name)
    {
        Registry reg(store);
        ASSERT_TRUE(reg.openKey("Software\\Borland\\Delphi\\7.0\\Known Packages"));
        ASSERT_TRUE(reg.deleteValue(name));
        reg.closeKey();
    }

    TempDir tmp;
    fs::path prefix;
    WineServerPlaces places;
};

TEST_F(WinePrefixTest, PrefixComesFromWinePrefixElseHome)
{
    std::string oldPrefix = std::getenv("WINEPREFIX") ? std::getenv("WINEPREFIX") : "";
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("WINEPREFIX", "/somewhere/prefix", 1);
    ::setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(locateWinePrefix(), fs::path("/somewhere/prefix"));
    ::unsetenv("WINEPREFIX");
    EXPECT_EQ(locateWinePrefix(), fs::path("/home/tester/.wine"));
    if (!oldPrefix.empty())
        ::setenv("WINEPREFIX", oldPrefix.c_str(), 1);
    ::setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(WinePrefixTest, ServerFoldersFollowWinesConventions)
{
    const std::string name = serverName();
    EXPECT_EQ(wineServerFolders(prefix, places), (std::vector<fs::path>{tmp / "tmp/.wine-1000" / name}));

    fs::create_directories(tmp / "run/user/1000");
    writeFile(prefix / "wineserver", "wine-Ab12Cd\n");
    EXPECT_EQ(wineServerFolders(prefix, places),
              (std::vector<fs::path>{tmp / "run/user/1000/wine" / name, tmp / "tmpdir/wine-Ab12Cd" / name,
                                     tmp / "tmp/.wine-1000" / name}));

    // The name in that file is a folder name and nothing else.
    for (const char* bad : {"../../etc\n", "..\n", "\n", "a/b\n"}) {
        writeFile(prefix / "wineserver", bad);
        EXPECT_EQ(wineServerFolders(prefix, places).size(), 2u) << bad;
    }
    EXPECT_TRUE(wineServerFolders(tmp / "no-such-prefix", places).empty());
}

TEST_F(WinePrefixTest, ARunningServerIsTheOneHoldingTheLock)
{
    const fs::path folder = tmp / "tmp/.wine-1000" / serverName();
    EXPECT_FALSE(wineServerRunning(prefix, places)) << "no server folder";

    // What a server leaves behind when it is gone: a socket and an unlocked lock file.
    writeFile(folder / "lock", "");
    writeFile(folder / "socket", "");
    EXPECT_FALSE(wineServerRunning(prefix, places));

    HeldLock lock(folder / "lock");
    ASSERT_TRUE(lock.held());
    EXPECT_TRUE(wineServerRunning(prefix, places));
}

TEST_F(WinePrefixTest, OpeningReportsAMissingPrefixAndUnreadableFiles)
{
    try {
        WinePrefixStore::open(tmp / "nothing", Access::readOnly, places);
        ADD_FAILURE();
    } catch (const RegistryStoreError& error) {
        EXPECT_EQ(error.failure().kind, StoreFailureKind::noPrefix);
        EXPECT_EQ(error.failure().path, tmp / "nothing");
        EXPECT_EQ(std::string(error.what()), "No Wine prefix at \"" + (tmp / "nothing").string() + "\"");
    }
    fs::create_directories(tmp / "empty");
    EXPECT_THROW(WinePrefixStore::open(tmp / "empty", Access::readOnly, places), RegistryStoreError)
        << "a folder without system.reg is no prefix";

    writeFile(prefix / "user.reg", kUser + "\"c.bpl\"=\"unterminated\n");
    try {
        WinePrefixStore::open(prefix, Access::readOnly, places);
        ADD_FAILURE();
    } catch (const RegistryStoreError& error) {
        EXPECT_EQ(error.failure().kind, StoreFailureKind::unparsableFile);
        EXPECT_EQ(error.failure().path, prefix / "user.reg");
        EXPECT_EQ(error.failure().line, 10);
        EXPECT_EQ(error.failure().problem, "missing closing '\"'");
        EXPECT_EQ(std::string(error.what()), "Cannot read the registry file \"" + (prefix / "user.reg").string() +
                                                 "\": line 10: missing closing '\"'");
    }
}

TEST_F(WinePrefixTest, SavesThroughARenameAndKeepsOneBackupPerStore)
{
    ::chmod((prefix / "user.reg").c_str(), 0640);
    {
        auto store = WinePrefixStore::open(prefix, Access::readWrite, places);
        deleteKnownPackage(*store, "a.bpl");
        EXPECT_EQ(readFile(prefix / "user.reg.bak"), kUser);
        deleteKnownPackage(*store, "b.bpl");
        EXPECT_EQ(readFile(prefix / "user.reg.bak"), kUser) << "the backup is the file before the first write";
    }
    std::string saved = readFile(prefix / "user.reg");
    EXPECT_EQ(saved.find("a.bpl"), std::string::npos);
    EXPECT_EQ(saved.find("b.bpl"), std::string::npos);
    EXPECT_EQ(fs::status(prefix / "user.reg").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(readFile(prefix / "system.reg"), kSystem);
    EXPECT_FALSE(fs::exists(prefix / "system.reg.bak"));
    // Nothing but the hives and the backup.
    EXPECT_EQ(std::distance(fs::directory_iterator(prefix), {}), 3);
}

TEST_F(WinePrefixTest, RefusesToWriteWhileWineRuns)
{
    HeldLock lock(tmp / "tmp/.wine-1000" / serverName() / "lock");
    ASSERT_TRUE(lock.held());
    try {
        WinePrefixStore::open(prefix, Access::readWrite, places);
        ADD_FAILURE();
    } catch (const RegistryStoreError& error) {
        EXPECT_EQ(error.failure().kind, StoreFailureKind::wineRunning);
        EXPECT_EQ(error.failure().path, prefix);
    }
    EXPECT_NO_THROW(WinePrefixStore::open(prefix, Access::readOnly, places)) << "reading is harmless";
}

TEST_F(WinePrefixTest, ServerStartedAfterOpeningStopsTheSave)
{
    auto store = WinePrefixStore::open(prefix, Access::readWrite, places);
    HeldLock lock(tmp / "tmp/.wine-1000" / serverName() / "lock");
    ASSERT_TRUE(lock.held());
    Registry reg(*store);
    ASSERT_TRUE(reg.openKey("Software\\Borland\\Delphi\\7.0\\Known Packages"));
    reg.deleteValue("a.bpl");
    EXPECT_THROW(reg.closeKey(), RegistryStoreError);
    EXPECT_EQ(readFile(prefix / "user.reg"), kUser);
    EXPECT_FALSE(fs::exists(prefix / "user.reg.bak"));
}

TEST_F(WinePrefixTest, UnwritableBackupLeavesTheHiveAlone)
{
    fs::create_directories(prefix / "user.reg.bak");  // in the way of the backup
    auto store = WinePrefixStore::open(prefix, Access::readWrite, places);
    Registry reg(*store);
    ASSERT_TRUE(reg.openKey("Software\\Borland\\Delphi\\7.0\\Known Packages"));
    reg.deleteValue("a.bpl");
    try {
        reg.closeKey();
        ADD_FAILURE();
    } catch (const RegistryStoreError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot write the registry file \"" + (prefix / "user.reg").string()),
                  std::string::npos)
            << error.what();
        EXPECT_EQ(error.failure().kind, StoreFailureKind::unwritableFile);
        EXPECT_EQ(error.failure().failedFile, prefix / "user.reg.bak");
    }
    EXPECT_EQ(readFile(prefix / "user.reg"), kUser);
    EXPECT_EQ(std::distance(fs::directory_iterator(prefix), {}), 3) << "no temporary file left";
}

}  // namespace
