/*
 * Checks how a Wine prefix is found, locked, read and saved, using a small prefix built anew in a
 * temporary folder for each test. The fixture writes two hives and points the server folder lookup
 * into the same temporary tree, so a test can stage a running Wine by holding a lock file or by
 * starting a process in a server folder. Edits go through a Registry laid over an opened store:
 * deleting a value changes only memory, and closing the key triggers the save, which either
 * replaces the hive after a backup or throws. The tests then compare the files, names, modes and
 * reported failures left behind. Several tests depend on order, since a server started before
 * opening is refused at once while one started later is noticed only by the save.
 */
#include <vexil/registry/wine_prefix.h>

#include <vexil/files/owner_identity.h>

#include <vexil/testing/as_user.h>
#include <vexil/testing/held_lock.h>
#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// GoogleTest builds a new object of this class for each test, so files, locks and changed settings
// do not carry over from one test to the next.
class WinePrefixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix = tmp / "prefix";
        writeFile(prefix / "system.reg", kSystem);
        writeFile(prefix / "user.reg", kUser);
        // None of these three folders is created here. Until a test makes run/user/<uid>, or
        // writes a wineserver file into the prefix, the lookup yields the upstreamTmp candidate
        // alone.
        places.runUser = tmp / "run/user";
        places.tmp = tmp / "tmpdir";
        places.upstreamTmp = tmp / "tmp";
        // The user whose Wine serves the prefix: its owner.
        places.uid = ownerOf(prefix);
        uid = std::to_string(places.uid);
    }

    static unsigned ownerOf(const fs::path& file)
    {
        // Zero-initialised, and only read when stat succeeds. SetUp has just written the hives
        // into the prefix when it asks, so the folder exists by then.
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_uid : 0;
    }

    // The files beside the hives whose names end in ".bak", by name.
    std::vector<std::string> backups() const
    {
        std::vector<std::string> names;
        // Folders count as well as files, which one test uses by putting a folder in the way of a
        // backup name.
        for (const auto& entry : fs::directory_iterator(prefix))
            if (entry.path().extension() == ".bak")
                names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so sorting makes the list comparable. A hyphen sorts
        // before a dot, hence "…101530-2.bak" comes ahead of "…101530.bak".
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string serverName() const { return vexil::testing::wineServerFolderName(prefix); }

    // The store of the fixture's prefix, which must open.
    std::unique_ptr<WinePrefixStore> opened(Access access) const
    {
        // The fixture's places are passed on so that the check for a running server looks in the
        // temporary tree. A failure is thrown because ASSERT macros cannot be used in a function
        // that returns a value; GoogleTest reports the exception as a failed test.
        StoreResult<std::unique_ptr<WinePrefixStore>> store = WinePrefixStore::open(prefix, access, places);
        if (!store.ok)
            throw std::runtime_error(describeStoreFailure(store.error));
        // The value is a member of a local, not a local itself, so without the explicit move the
        // return would try to copy a unique_ptr and not compile.
        return std::move(store.value);
    }

    // What stops the store of `at` from opening.
    StoreFailure refusal(const fs::path& at, Access access) const
    {
        StoreResult<std::unique_ptr<WinePrefixStore>> store = WinePrefixStore::open(at, access, places);
        // EXPECT and not ASSERT, since the function returns a value. If the store opens after all,
        // the error returned is a default one and the caller's checks run on that.
        EXPECT_FALSE(store.ok) << at;
        return store.error;
    }

    // Each call has its own Registry and closes the key, so each call is one save of the store:
    // two calls in a row are two writes of user.reg. The function returns void because ASSERT
    // needs it, and a failed ASSERT leaves only this helper, not the calling test.
    void deleteKnownPackage(WinePrefixStore& store, const std::string& name)
    {
        Registry reg(store);
        ASSERT_TRUE(reg.openKey("Software\\Borland\\Delphi\\7.0\\Known Packages"));
        ASSERT_TRUE(reg.deleteValue(name));
        reg.closeKey();
    }

    // Declared first, so it is destroyed last among the members; stores and locks are locals of
    // the tests and are gone even earlier, while their folder still exists.
    TempDir tmp;
    fs::path prefix;
    // Tests that need another user's view change processUid in this object or in a copy of it.
    WineServerPlaces places;
    std::string uid;
};

TEST_F(WinePrefixTest, PrefixComesFromWinePrefixElseHome)
{
    // The values are copied into strings because the pointers getenv returns may no longer hold
    // once setenv changes the environment.
    std::string oldPrefix = std::getenv("WINEPREFIX") ? std::getenv("WINEPREFIX") : "";
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("WINEPREFIX", "/somewhere/prefix", 1);
    ::setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(locateWinePrefix(), fs::path("/somewhere/prefix"));
    ::unsetenv("WINEPREFIX");
    EXPECT_EQ(locateWinePrefix(), fs::path("/home/tester/.wine"));
    // The environment belongs to the whole process, so later tests would see the altered values.
    // An empty saved value leaves WINEPREFIX unset.
    if (!oldPrefix.empty())
        ::setenv("WINEPREFIX", oldPrefix.c_str(), 1);
    ::setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(WinePrefixTest, ServerFoldersFollowWinesConventions)
{
    const std::string name = serverName();
    // The candidate is listed although nothing exists at that path yet. For an owner with id 1000
    // it is tmp/.wine-1000/ followed by the server's folder name.
    EXPECT_EQ(wineServerFolders(prefix, places), (std::vector<fs::path>{tmp / "tmp" / (".wine-" + uid) / name}));

    // Creating the user's run folder adds the first candidate and the wineserver file adds the
    // second, without its line end. The comparison fixes the order too: run folder, named folder,
    // upstream folder.
    fs::create_directories(tmp / "run/user" / uid);
    writeFile(prefix / "wineserver", "wine-Ab12Cd\n");
    EXPECT_EQ(wineServerFolders(prefix, places),
              (std::vector<fs::path>{tmp / "run/user" / uid / "wine" / name, tmp / "tmpdir/wine-Ab12Cd" / name,
                                     tmp / "tmp" / (".wine-" + uid) / name}));

    // The name in that file is a folder name and nothing else.
    for (const char* bad : {"../../etc\n", "..\n", "\n", "a/b\n"}) {
        writeFile(prefix / "wineserver", bad);
        // Only the middle candidate drops out, so two of the three remain. A slash, a parent
        // reference and an empty line are each rejected, while the other two places are still
        // searched.
        EXPECT_EQ(wineServerFolders(prefix, places).size(), 2u) << bad;
    }
    EXPECT_TRUE(wineServerFolders(tmp / "no-such-prefix", places).empty());
}

TEST_F(WinePrefixTest, ARunningServerIsTheOneHoldingTheLock)
{
    // The upstream candidate is used because the fixture has no run folder and no wineserver file,
    // which makes it the only place searched for a lock.
    const fs::path folder = tmp / "tmp" / (".wine-" + uid) / serverName();
    EXPECT_FALSE(wineServerRunning(prefix, places)) << "no server folder";

    // What a server leaves behind when it is gone: a socket and an unlocked lock file.
    writeFile(folder / "lock", "");
    writeFile(folder / "socket", "");
    EXPECT_FALSE(wineServerRunning(prefix, places));

    // Only the lock on the file changes between the two checks, so the lock alone must turn the
    // answer. The assertion that it is held keeps a failed setup from looking like a wrong answer.
    HeldLock lock(folder / "lock");
    ASSERT_TRUE(lock.held());
    EXPECT_TRUE(wineServerRunning(prefix, places));
}

// A pipe planted where Wine keeps a file must not stop the check: it would wait for a writer for
// ever. Each case runs in a child that an alarm ends, so a hang fails the test.
TEST_F(WinePrefixTest, APipeInPlaceOfWinesFilesIsNoServerAndNoHang)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    const fs::path folder = tmp / "tmp" / (".wine-" + uid) / serverName();
    fs::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder / "lock").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((prefix / "wineserver").c_str(), 0600), 0);
    // The exit code is 1 for a running server, so 0 means that none was found. A hang ends by the
    // alarm's signal, which is no normal exit and therefore does not match. In the threadsafe
    // style the child runs the test again from its start, so it makes its own pipes before it gets
    // here.
    EXPECT_EXIT(
        {
            ::alarm(5);
            std::_Exit(wineServerRunning(prefix, places) ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    // One folder is the upstream candidate alone: the pipe supplies no name, and it does not spoil
    // the rest of the list.
    EXPECT_EXIT(
        {
            ::alarm(5);
            std::_Exit(wineServerFolders(prefix, places).size() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // mkfifo fails when the name is taken, so the real hive has to go first.
    fs::remove(prefix / "system.reg");
    ASSERT_EQ(::mkfifo((prefix / "system.reg").c_str(), 0600), 0);
    // With a pipe there is no #arch line to read, and the answer must still be win32.
    EXPECT_EXIT(
        {
            ::alarm(5);
            std::_Exit(readPrefixArch(prefix) == vexil::files::PrefixArch::win32 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The lock file goes from the folder it was made in, whatever has taken the prefix's name since.
TEST_F(WinePrefixTest, TheLockFileIsRemovedFromTheFolderItWasMadeIn)
{
    {
        StoreResult<PrefixLock> lock = PrefixLock::take(prefix, prefix / "user.reg", std::chrono::milliseconds(0));
        ASSERT_TRUE(lock.ok) << describeStoreFailure(lock.error);
        // The rename carries the lock file along to "moved", and the write after it creates a new
        // folder under the old name with a file of the lock's name. A release that went by path
        // would delete that one and leave its own behind.
        fs::rename(prefix, tmp / "moved");
        writeFile(prefix / PrefixLock::fileName, "another's file");
    }
    EXPECT_FALSE(fs::exists(tmp / "moved" / PrefixLock::fileName));
    EXPECT_EQ(readFile(prefix / PrefixLock::fileName), "another's file");
}

// A prefix named through a link of another user: the link lends the run neither its target's
// owner (root's, here) nor a place for the lock. Root's own link is followed as before.
TEST_F(WinePrefixTest, ALinkOfAnotherUserToThePrefixIsRefusedForTheOwnerAndTheLock)
{
    using vexil::testing::nobodyId;
    if (!vexil::testing::canSwitchUser())
        GTEST_SKIP() << "needs root to plant a link as user nobody";
    const fs::path planted = tmp / "planted";
    fs::create_directory_symlink(prefix, planted);
    // lchown changes the link itself; chown would follow it and give away the prefix, and the test
    // would then check something else.
    ASSERT_EQ(::lchown(planted.c_str(), nobodyId, nobodyId), 0);
    const vexil::Result<vexil::files::OwnerIdentity> identity = vexil::files::OwnerIdentity::of(planted);
    ASSERT_FALSE(identity.ok);
    EXPECT_EQ(identity.error, "it is a link owned by another user");
    const StoreResult<PrefixLock> refused =
        PrefixLock::take(planted, planted / "user.reg", std::chrono::milliseconds(0));
    ASSERT_FALSE(refused.ok);
    EXPECT_NE(describeStoreFailure(refused.error).find("link owned by another user"), std::string::npos)
        << describeStoreFailure(refused.error);
    // A refusal must come before the lock file is made, or it would appear in the folder the link
    // leads to.
    EXPECT_FALSE(fs::exists(prefix / PrefixLock::fileName));

    const fs::path own = tmp / "own";
    // This test runs as root, so the new link belongs to the user running it and is followed: the
    // lock file appears in the real prefix and goes when the lock leaves its scope.
    fs::create_directory_symlink(prefix, own);
    EXPECT_TRUE(vexil::files::OwnerIdentity::of(own).ok);
    {
        const StoreResult<PrefixLock> lock = PrefixLock::take(own, own / "user.reg", std::chrono::milliseconds(0));
        EXPECT_TRUE(lock.ok);
        EXPECT_TRUE(fs::exists(prefix / PrefixLock::fileName));
    }
    EXPECT_FALSE(fs::exists(prefix / PrefixLock::fileName));
}

TEST_F(WinePrefixTest, OpeningReportsAMissingPrefixAndUnreadableFiles)
{
    const StoreFailure missing = refusal(tmp / "nothing", Access::readOnly);
    EXPECT_EQ(missing.kind, StoreFailureKind::noPrefix);
    EXPECT_EQ(missing.path, tmp / "nothing");
    EXPECT_EQ(describeStoreFailure(missing), "No Wine prefix at \"" + (tmp / "nothing").string() + "\"");
    fs::create_directories(tmp / "empty");
    // The folder exists but gives the same kind of failure as a missing one, so system.reg is what
    // makes a folder a prefix.
    EXPECT_EQ(refusal(tmp / "empty", Access::readOnly).kind, StoreFailureKind::noPrefix)
        << "a folder without system.reg is no prefix";

    writeFile(prefix / "user.reg", kUser + "\"c.bpl\"=\"unterminated\n");
    const StoreFailure broken = refusal(prefix, Access::readOnly);
    EXPECT_EQ(broken.kind, StoreFailureKind::unparsableFile);
    EXPECT_EQ(broken.path, prefix / "user.reg");
    EXPECT_EQ(broken.line, 10);
    EXPECT_EQ(broken.problem, "missing closing '\"'");
    EXPECT_EQ(describeStoreFailure(broken), "Cannot read the registry file \"" + (prefix / "user.reg").string() +
                                                "\": line 10: missing closing '\"'");

    // A hive that cannot be read says why.
    std::filesystem::remove(prefix / "user.reg");
    // A folder cannot be read as a file by any user, root included, whereas permission bits would
    // not stop root.
    std::filesystem::create_directory(prefix / "user.reg");
    const StoreFailure unreadable = refusal(prefix, Access::readOnly);
    EXPECT_EQ(unreadable.kind, StoreFailureKind::unreadableFile);
    EXPECT_EQ(describeStoreFailure(unreadable),
              "Cannot read the registry file \"" + (prefix / "user.reg").string() + "\": a folder is in the way");
}

TEST_F(WinePrefixTest, SavesThroughARenameAfterOneNewBackupPerStore)
{
    ::chmod((prefix / "user.reg").c_str(), 0640);
    // tm counts years from 1900 and months from 0, so month 11 is December. A tm_isdst of -1 lets
    // mktime decide about daylight saving. The result is 2026-12-16 10:15:30 local time, which
    // names the backup 2026-12-16-101530.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 16;
    local.tm_hour = 10;
    local.tm_min = 15;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    const std::time_t runTime = std::mktime(&local);
    {
        auto store = opened(Access::readWrite);
        // Set before the first save, because the backup's name is taken from this time.
        store->setRunTime(runTime);
        deleteKnownPackage(*store, "a.bpl");
        deleteKnownPackage(*store, "b.bpl");
        EXPECT_EQ(store->backups(), (std::vector<fs::path>{prefix / "user.reg.2026-12-16-101530.bak"}))
            << "one backup per store, of the file before its first write";
    }
    const fs::path first = prefix / "user.reg.2026-12-16-101530.bak";
    // The backup still has both values, so it dates from before the first of the two saves.
    EXPECT_EQ(readFile(first), kUser);
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the backup is readable by whoever may read user.reg, and by nobody else";
    std::string saved = readFile(prefix / "user.reg");
    EXPECT_EQ(saved.find("a.bpl"), std::string::npos);
    EXPECT_EQ(saved.find("b.bpl"), std::string::npos);
    EXPECT_EQ(fs::status(prefix / "user.reg").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Only the changed hive is written; the other keeps its exact text.
    EXPECT_EQ(readFile(prefix / "system.reg"), kSystem);

    // Later runs in the same second keep every earlier backup, whatever lies in the way.
    fs::create_directories(prefix / "user.reg.2026-12-16-101530-2.bak");
    ::chmod((prefix / "user.reg").c_str(), 0600);
    // The plain name is taken by the first backup and "-2" by a folder, so the first round gets
    // "-3" and the second "-4".
    for (const char* name : {"c.bpl", "d.bpl"}) {
        // Each round puts a different value into the hive, so the contents show which backup came
        // from which run.
        writeFile(prefix / "user.reg", kUser + "\"" + name + "\"=\"DelphiX\"\n");
        // The store goes at the end of each round, so the next round opens the prefix anew, as a
        // separate run would.
        auto store = opened(Access::readWrite);
        store->setRunTime(runTime);
        deleteKnownPackage(*store, name);
    }
    EXPECT_EQ(backups(),
              (std::vector<std::string>{"user.reg.2026-12-16-101530-2.bak", "user.reg.2026-12-16-101530-3.bak",
                                        "user.reg.2026-12-16-101530-4.bak", "user.reg.2026-12-16-101530.bak"}));
    EXPECT_EQ(readFile(first), kUser) << "never overwritten";
    EXPECT_EQ(readFile(prefix / "user.reg.2026-12-16-101530-3.bak"), kUser + "\"c.bpl\"=\"DelphiX\"\n");
    EXPECT_EQ(readFile(prefix / "user.reg.2026-12-16-101530-4.bak"), kUser + "\"d.bpl\"=\"DelphiX\"\n");
    // The mode is that of user.reg at the time of this save, 0600, and not the 0640 which the
    // first backup took.
    EXPECT_EQ(fs::status(prefix / "user.reg.2026-12-16-101530-4.bak").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(prefix / "system.reg.bak"));
}

TEST_F(WinePrefixTest, TheBackupHoldsTheFileAsItIsWhenWritten)
{
    auto store = opened(Access::readWrite);
    // Changed on disk after the store read it: the backup keeps what is about to be replaced.
    const std::string changed = kUser + "\"z.bpl\"=\"written by someone else\"\n";
    // The store already holds the older text in memory, so a backup written from memory would lack
    // z.bpl and fail the comparison.
    writeFile(prefix / "user.reg", changed);
    deleteKnownPackage(*store, "a.bpl");
    ASSERT_EQ(store->backups().size(), 1u);
    EXPECT_EQ(readFile(store->backups()[0]), changed);
}

TEST_F(WinePrefixTest, TheBackupNameIsTheRunsLocalTime)
{
    auto store = opened(Access::readWrite);
    const std::time_t before = std::time(nullptr);
    deleteKnownPackage(*store, "a.bpl");
    ASSERT_EQ(store->backups().size(), 1u);
    const std::string name = store->backups()[0].filename().string();
    // Opened at most a moment before: the name holds this second or the one before.
    bool matches = false;
    // The store was opened before "before" was taken, so its second may be an earlier one. The
    // loop tries each second from two before that up to now and accepts a name that fits one of
    // them.
    for (std::time_t t = before - 2; t <= std::time(nullptr); ++t) {
        std::tm local{};
        ::localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
        matches = matches || name == "user.reg." + std::string(stamp) + ".bak";
    }
    EXPECT_TRUE(matches) << name;
}

TEST_F(WinePrefixTest, ServerIsFoundByItsWorkingFolderWhereverItLies)
{
    // Started with a TMPDIR of its own: none of the places the lock is looked for.
    const fs::path folder = tmp / "elsewhere/wine-x7Yz" / serverName();
    // Empty before the process starts, so the one id found afterwards must be that of the process
    // started here.
    EXPECT_TRUE(wineServerProcesses(prefix, places).empty());
    vexil::testing::ServerLikeProcess server(folder);
    ASSERT_TRUE(server.started());
    EXPECT_EQ(wineServerProcesses(prefix, places), std::vector<int>{server.pid()});
    // No lock is held anywhere, so the process alone makes the answer true.
    EXPECT_TRUE(wineServerRunning(prefix, places));

    // Another prefix's server, and another user's process, are not ours.
    const fs::path other = tmp / "other";
    fs::create_directories(other);
    EXPECT_FALSE(wineServerRunning(other, places));
    WineServerPlaces stranger = places;
    // A copy, so that the fixture's own places stay right for the refusal checked below. The id
    // differs from that of the process started here, so the process must be passed over.
    stranger.processUid = currentUserId() + 1;
    EXPECT_FALSE(wineServerRunning(prefix, stranger));

    EXPECT_EQ(refusal(prefix, Access::readWrite).kind, StoreFailureKind::wineRunning);
    EXPECT_EQ(readFile(prefix / "user.reg"), kUser);
}

TEST_F(WinePrefixTest, RefusesToWriteWhileWineRuns)
{
    HeldLock lock(tmp / "tmp" / (".wine-" + uid) / serverName() / "lock");
    ASSERT_TRUE(lock.held());
    const StoreFailure running = refusal(prefix, Access::readWrite);
    EXPECT_EQ(running.kind, StoreFailureKind::wineRunning);
    EXPECT_EQ(running.path, prefix);
    // The lock is still held at this point: a running server bars opening for writing but not for
    // reading.
    EXPECT_TRUE(WinePrefixStore::open(prefix, Access::readOnly, places).ok) << "reading is harmless";
}

TEST_F(WinePrefixTest, ServerStartedAfterOpeningStopsTheSave)
{
    auto store = opened(Access::readWrite);
    // Taken only after the store is open, so the check at opening has already passed and the one
    // made by the save must catch it.
    HeldLock lock(tmp / "tmp" / (".wine-" + uid) / serverName() / "lock");
    ASSERT_TRUE(lock.held());
    Registry reg(*store);
    ASSERT_TRUE(reg.openKey("Software\\Borland\\Delphi\\7.0\\Known Packages"));
    reg.deleteValue("a.bpl");
    EXPECT_THROW(reg.closeKey(), RegistryStoreError);
    // save returns its failure where closeKey throws. It fails again because the deletion is still
    // pending; with nothing left to write it would not need to refuse.
    EXPECT_EQ(store->save(RootKey::currentUser).error.kind, StoreFailureKind::wineRunning) << "the change still waits";
    EXPECT_EQ(readFile(prefix / "user.reg"), kUser);
    EXPECT_TRUE(backups().empty());
}

TEST_F(WinePrefixTest, UnwritableBackupLeavesTheHiveAlone)
{
    // As root no permission bit stops a write; a file size limit does.
    auto store = opened(Access::readWrite);
    Registry reg(*store);
    ASSERT_TRUE(reg.openKey("Software\\Borland\\Delphi\\7.0\\Known Packages"));
    reg.deleteValue("a.bpl");
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    // Sixteen bytes are fewer than the hive holds, so writing the backup must fail. Only the soft
    // limit is lowered, which lets the process raise it again without privileges.
    tiny.rlim_cur = 16;
    // By default this signal ends the process. Ignored, it leaves the write to fail with an error
    // that the store can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    try {
        reg.closeKey();
        ADD_FAILURE();
    } catch (const RegistryStoreError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot write the registry file \"" + (prefix / "user.reg").string()),
                  std::string::npos)
            << error.what();
        EXPECT_EQ(error.failure().kind, StoreFailureKind::unwritableFile);
        // The message names the hive that was to be saved, while failedFile names the file whose
        // writing failed, here the backup.
        EXPECT_EQ(error.failure().failedFile.parent_path(), prefix);
        EXPECT_EQ(error.failure().failedFile.extension(), ".bak");
        EXPECT_EQ(error.failure().problem, "File too large") << "the system's reason for the backup";
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler belong to the whole process, so both are put back before the checks below
    // and before any later test writes a file.
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(readFile(prefix / "user.reg"), kUser);
    // The two hives, and the lock file the open store holds.
    EXPECT_EQ(std::distance(fs::directory_iterator(prefix), {}), 3) << "no partial backup or temporary file left";
    EXPECT_TRUE(fs::exists(prefix / PrefixLock::fileName));
}

// Root working on a user's prefix: user.reg and its backup stay the user's, with their mode, so
// that the user's Wine still reads its settings and the backup stays private to that user.
TEST_F(WinePrefixTest, RootWritingAUsersPrefixLeavesEveryFileTheUsers)
{
    using vexil::testing::nobodyId;
    if (!vexil::testing::canSwitchUser())
        GTEST_SKIP() << "needs root to act on another user's prefix";
    // The reading below runs as user nobody, who must be able to pass through the temporary folder
    // to reach the prefix.
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    for (const fs::path& file : {prefix, prefix / "user.reg", prefix / "system.reg"})
        ASSERT_EQ(::chown(file.c_str(), nobodyId, nobodyId), 0);
    // A narrow mode makes a mistake visible: if the files came out as root's, the user could not
    // read them.
    ASSERT_EQ(::chmod((prefix / "user.reg").c_str(), 0600), 0);
    fs::path backup;
    {
        auto store = opened(Access::readWrite);
        deleteKnownPackage(*store, "a.bpl");
        ASSERT_EQ(store->backups().size(), 1u);
        backup = store->backups()[0];
    }
    for (const fs::path& file : {prefix / "user.reg", backup}) {
        SCOPED_TRACE(file);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, nobodyId);
        EXPECT_EQ(st.st_gid, nobodyId);
        // The mask drops the file type and keeps the permission bits along with set-user-id,
        // set-group-id and sticky.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // The owner reads it, as its Wine will, and finds a hive it can parse.
        EXPECT_EQ(vexil::testing::runAsUser(nobodyId,
                                            [&] {
                                                const std::string text = readFile(file);
                                                if (!Hive::parse(text, file.string()).ok)
                                                    return 2;
                                                return text.empty() ? 1 : 0;
                                            }),
                  0)
            << "1: unreadable, 2: no hive";
    }
    EXPECT_EQ(readFile(backup), kUser);
}

// A write that is refused changes nothing, so it leaves no backup either.
TEST_F(WinePrefixTest, ARefusedWriteLeavesNoNewBackup)
{
    auto store = opened(Access::readWrite);
    // Replacing a file by a rename needs write permission on the folder, not on the file, so this
    // mode alone would not stop it. The refusal has to come from the store looking at the file's
    // mode, and it holds for root as well.
    ASSERT_EQ(::chmod((prefix / "user.reg").c_str(), 0444), 0);
    Registry reg(*store);
    ASSERT_TRUE(reg.openKey("Software\\Borland\\Delphi\\7.0\\Known Packages"));
    reg.deleteValue("a.bpl");
    EXPECT_THROW(reg.closeKey(), RegistryStoreError);
    EXPECT_TRUE(backups().empty());
    // The store's own list must agree with the folder: a backup that was not kept is not reported
    // either.
    EXPECT_TRUE(store->backups().empty());
    ::chmod((prefix / "user.reg").c_str(), 0644);
    EXPECT_EQ(readFile(prefix / "user.reg"), kUser);

    // Writable again: the next save of the same store makes its backup then.
    EXPECT_TRUE(store->save(RootKey::currentUser).ok);
    EXPECT_EQ(backups().size(), 1u);
}

TEST_F(WinePrefixTest, AWineStartedJustBeforeTheRenameIsReported)
{
    auto store = opened(Access::readWrite);
    // Declared outside the callback so that the lock outlives it and is still held when the store
    // looks again after the write.
    std::unique_ptr<HeldLock> wine;
    store->setBeforeWrite(
        [&] { wine = std::make_unique<HeldLock>(tmp / "tmp" / (".wine-" + uid) / serverName() / "lock"); });
    deleteKnownPackage(*store, "a.bpl");
    ASSERT_TRUE(wine && wine->held());
    // The save is not undone and does not throw; the store records which file was written and
    // which backup belongs to it.
    ASSERT_EQ(store->wineStartedWhileSaving().size(), 1u);
    EXPECT_EQ(store->wineStartedWhileSaving()[0].file, prefix / "user.reg");
    EXPECT_EQ(store->wineStartedWhileSaving()[0].backup, store->backups().at(0));
    // Cutting the four characters of ".bak" and adding ".removed" turns
    // user.reg.2026-12-16-101530.bak into user.reg.2026-12-16-101530.removed.
    EXPECT_EQ(store->removedFilesFolder(),
              fs::path(store->backups()[0].string().substr(0, store->backups()[0].string().size() - 4) + ".removed"));
}

// Root sees every user's Wine; and a server whose folder was deleted under it still runs.
TEST_F(WinePrefixTest, ServersOfOtherUsersAndInDeletedFoldersAreFound)
{
    const fs::path folder = tmp / "elsewhere/wine-x7Yz" / serverName();
    {
        vexil::testing::ServerLikeProcess server(folder);
        ASSERT_TRUE(server.started());
        // The process keeps its working folder although the path is gone, so it must be found
        // without that path existing.
        fs::remove_all(tmp / "elsewhere");
        EXPECT_EQ(wineServerProcesses(prefix, places), std::vector<int>{server.pid()}) << "working in a deleted folder";
    }
    // A plain return and not a skip, because the part above has already been checked and its
    // result should count.
    if (!vexil::testing::canSwitchUser())
        return;
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);
    fs::create_directories(folder);
    // Whatever the umask: the other user passes through to a folder of its own.
    for (const fs::path& passage : {tmp / "elsewhere", folder.parent_path()})
        ASSERT_EQ(::chmod(passage.c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), vexil::testing::nobodyId, vexil::testing::nobodyId), 0);
    vexil::testing::ServerLikeProcess theirs(folder, vexil::testing::nobodyId);
    ASSERT_TRUE(theirs.started());
    // With id 0 the search is not limited to root's own processes: the one found here runs as
    // nobody.
    places.processUid = 0;
    EXPECT_EQ(wineServerProcesses(prefix, places), std::vector<int>{theirs.pid()});
    EXPECT_EQ(refusal(prefix, Access::readWrite).kind, StoreFailureKind::wineRunning);
}

}  // namespace
