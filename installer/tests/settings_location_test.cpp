#include "settings_location.h"

#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace vexil::installer;

namespace {

TEST(SettingsLocation, TheUsersConfigFolderFollowsXdgElseHome)
{
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        fs::path expected;
    } cases[] = {
        {"XDG_CONFIG_HOME", {{"XDG_CONFIG_HOME", "/srv/conf"}, {"HOME", "/home/u"}}, "/srv/conf"},
        {"unset", {{"HOME", "/home/u"}}, "/home/u/.config"},
        {"empty", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config"},
        {"relative, so invalid", {{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/home/u"}}, "/home/u/.config"},
    };
    for (const auto& c : cases) {
        const auto lookup = [&](const char* name) -> const char* {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(userConfigHome(lookup), c.expected) << c.name;
    }
    // Without HOME the user database names the home folder.
    const fs::path fromDatabase = userConfigHome([](const char*) -> const char* { return nullptr; });
    EXPECT_TRUE(fromDatabase.is_absolute()) << fromDatabase;
    EXPECT_EQ(fromDatabase.filename(), ".config");
}

TEST(SettingsLocation, BesideTheProgramWhenItsFolderCanBeWrittenElseInTheConfigFolder)
{
    const fs::path program = "/opt/vexil/bin/VexilInstaller";
    for (const bool writable : {true, false}) {
        fs::path askedFor;
        const SettingsPlaces places{[&](const fs::path& folder) {
                                        askedFor = folder;
                                        return writable;
                                    },
                                    [] { return fs::path("/home/u/.config"); }};
        EXPECT_EQ(settingsFileFor(program, places), writable ? fs::path("/opt/vexil/bin/VexilInstaller.ini")
                                                             : fs::path("/home/u/.config/vexil/VexilInstaller.ini"));
        EXPECT_EQ(askedFor, "/opt/vexil/bin");
    }
}

TEST(SettingsLocation, AFolderIsWritableOnlyWhenThisUserMayCreateFilesInIt)
{
    vexil::testing::TempDir dir;
    EXPECT_TRUE(folderWritable(dir.path()));
    EXPECT_FALSE(folderWritable(dir / "missing"));
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // root may write into any folder of a writable file system, as the program would.
    const bool root = geteuid() == 0;
    EXPECT_EQ(folderWritable(dir / "locked"), root);
    fs::permissions(dir / "locked", fs::perms::owner_all);
    if (root)
        GTEST_SKIP() << "running as root: a folder without write permission is still writable; "
                        "run as another user to see it refused";
}

}  // namespace
