/*
 * Checks where the settings file goes: which folder counts as the user's configuration folder,
 * when the file stands beside the program instead, and how a folder is judged writable. The first
 * two tests hand in their own environment lookup and folder check, so the machine has no say in
 * them except where the user database is asked. The last two work on real folders with real
 * permission bits, and what they set up or expect depends on whether the test runs as root.
 */
#include "settings_location.h"

#include <vexil/testing/as_user.h>
#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace vexil::installer;
using vexil::testing::canSwitchUser;
using vexil::testing::nobodyId;
using vexil::testing::runAsUser;
using vexil::testing::TempDir;

namespace {

TEST(SettingsLocation, TheUsersConfigFolderFollowsXdgElseHome)
{
    // A row is a whole environment: the lookup answers from it alone, so the variables of the
    // machine cannot change a result.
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
        // A missing name gives a null pointer, as getenv does, while a variable set to "" gives an
        // empty string. The rows "unset" and "empty" are therefore two different inputs with the
        // same expected result.
        const auto lookup = [&](const char* name) -> const char* {
            const auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(userConfigHome(lookup), c.expected) << c.name;
    }
    // Without HOME the user database names the home folder.
    const fs::path fromDatabase = userConfigHome([](const char*) -> const char* { return nullptr; });
    // The home folder depends on the account that runs the test, so only the shape of the path is
    // checked.
    EXPECT_TRUE(fromDatabase.is_absolute()) << fromDatabase;
    EXPECT_EQ(fromDatabase.filename(), ".config");
}

TEST(SettingsLocation, BesideTheProgramWhenItsFolderCanBeWrittenElseInTheConfigFolder)
{
    const fs::path program = "/opt/vexil/bin/VexilInstaller";
    for (const bool writable : {true, false}) {
        fs::path askedFor;
        // The fake check records the folder it was asked about, which shows that the program's own
        // folder decides and not the program file's path.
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
    TempDir dir;
    EXPECT_TRUE(folderWritable(dir.path()));
    EXPECT_FALSE(folderWritable(dir / "missing"));
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // root may write into any folder of a writable file system, as the program would.
    EXPECT_EQ(folderWritable(dir / "locked"), geteuid() == 0);
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

// The refusal an ordinary user meets. Run as root, the test looks through the eyes of "nobody"
// in a child process, on folders of its own that nobody can reach.
TEST(SettingsLocation, AnOrdinaryUserMayNotWriteIntoAFolderWithoutWriteAndSearchPermission)
{
    // Creating a file in a folder takes both write and search permission on it, so of the four
    // combinations only "open" counts as writable.
    const struct {
        const char* name;
        bool write, search, writable;
    } cases[] = {
        {"open", true, true, true},
        {"read-only", false, true, false},
        {"not searchable", true, false, false},
        {"closed", false, false, false},
    };
    // This flag decides both whose permission bits the rows set and which user judges the folders;
    // the two must agree.
    const bool asNobody = canSwitchUser();
    TempDir dir;
    // Owned by root, the folders give nobody what their bits for others say.
    if (asNobody)
        fs::permissions(dir.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    for (const auto& c : cases) {
        fs::create_directories(dir / c.name);
        const fs::perms read = asNobody ? fs::perms::others_read : fs::perms::owner_read;
        const fs::perms write = asNobody ? fs::perms::others_write : fs::perms::owner_write;
        const fs::perms search = asNobody ? fs::perms::others_exec : fs::perms::owner_exec;
        // The row "read-only" becomes 0705 when nobody is the judge, since root keeps all owner
        // bits, and 0500 when the current user judges.
        fs::permissions(dir / c.name, (asNobody ? fs::perms::owner_all : fs::perms::none) | read |
                                          (c.write ? write : fs::perms::none) | (c.search ? search : fs::perms::none));
    }
    // A failed expectation in a child process would not reach the parent's test result, so the
    // mismatches are counted and one number comes back.
    const auto wronglyJudged = [&] {
        int wrong = 0;
        for (const auto& c : cases)
            wrong += folderWritable(dir / c.name) != c.writable;
        return wrong;
    };
    EXPECT_EQ(asNobody ? runAsUser(nobodyId, wronglyJudged) : wronglyJudged(), 0)
        << "folders judged wrongly (-1: the test could not become nobody)";
    for (const auto& c : cases)
        fs::permissions(dir / c.name, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
