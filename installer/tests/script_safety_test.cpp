// VexilInstaller from a script where a run must not be taken for another: a prefix that is not
// there, a prefix without Delphi, two runs at once, Wine starting at the write, the libraries'
// copy, and root working on another user's prefix. The real program on real files.

#include "install_engine.h"
#include "script_run.h"

#include <vexil/registry/prefix_lock.h>
#include <vexil/registry/wine_prefix.h>
#include <vexil/testing/app_environment.h>
#include <vexil/testing/as_user.h>
#include <vexil/testing/program_run.h>
#include <vexil/testing/scripted_messages.h>
#include <vexil/testing/test_prefix.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vexil;
using namespace vexil::installer;
using namespace vexil::testing;
namespace fs = std::filesystem;

namespace {

const std::string kKit = "C:\\Kit\\Source\\";
const std::string kHeaders = "C:\\Kit\\directx8";
const char* const kMarker = "ppSegmentState: PIDirectMusicSegmentState";

void populate(TestPrefix& prefix, HiveText user = HiveText("REGISTRY\\User\\S-1-5-21-0-0-0-1000", "win32"))
{
    prefix.addFile("Kit/Source/VexilRegister.pas");
    prefix.addFile("Kit/directx8/DirectMusic.pas", kMarker);
    prefix.addFile("Kit/directx8b/DirectMusic.pas", kMarker);
    HiveText machine("REGISTRY\\Machine", "win32");
    machine.key("Software\\Borland\\Delphi\\7.0").str("RootDir", "C:\\D7");
    user.key("Software\\Borland\\Delphi\\7.0\\Known Packages").str("C:\\D7\\Bin\\x.bpl", "DelphiX 7");
    user.key("Software\\Borland\\Delphi\\7.0\\Library").str("Search Path", "C:\\Old");
    prefix.writeHives(machine.text(), user.text());
}

ProgramRun installer(const TestPrefix& on, std::vector<std::string> arguments,
                     const fs::path& program = VEXIL_INSTALLER_PROGRAM)
{
    arguments.insert(arguments.end(), {"--prefix", on.path().string(), "--kit-folder", kKit});
    bool headersGiven = false;
    for (const std::string& argument : arguments)
        headersGiven = headersGiven || argument == "--headers-folder";
    if (!headersGiven)
        arguments.insert(arguments.end(), {"--headers-folder", kHeaders});
    return runProgram(program, arguments, on.root());
}

std::string lastLine(const std::string& text)
{
    std::string trimmed = text;
    if (!trimmed.empty() && trimmed.back() == '\n')
        trimmed.pop_back();
    return trimmed.substr(trimmed.rfind('\n') == std::string::npos ? 0 : trimmed.rfind('\n') + 1);
}

std::string searchPath(const TestPrefix& prefix)
{
    const std::string text = readFile(prefix.path() / "user.reg");
    const std::string key = "\"Search Path\"=\"";
    const size_t at = text.find(key);
    return at == std::string::npos ? std::string()
                                   : text.substr(at + key.size(), text.find('\n', at) - at - key.size());
}

// Another run's hold on the prefix: a child process with the lock, until this object goes.
class OtherRun {
public:
    explicit OtherRun(const fs::path& prefix)
    {
        int ready[2];
        // Not passed on to the programs the test starts, which would keep the pipes open.
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release_, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            const int fd = ::open((prefix / registry::PrefixLock::fileName).c_str(), O_RDONLY | O_CREAT, 0644);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
            (void)!::write(ready[1], &held, 1);
            char ignored;
            (void)!::read(release_[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char held = 0;
        held_ = ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
    }
    ~OtherRun() { end(); }
    OtherRun(const OtherRun&) = delete;
    OtherRun& operator=(const OtherRun&) = delete;

    bool held() const { return held_; }
    void end()
    {
        if (pid_ <= 0)
            return;
        ::close(release_[1]);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool held_ = false;
};

class ScriptSafetyTest : public ::testing::Test {
protected:
    void SetUp() override { testApplication(); }
    TestPrefix prefix;
};

TEST_F(ScriptSafetyTest, APrefixThatIsNotThereIsNamedBeforeTheFolders)
{
    populate(prefix);
    writeFile(prefix.root() / "plain.txt", "x");
    fs::create_directories(prefix.root() / "empty");
    for (const fs::path& missing : {prefix.root() / "nothing", prefix.root() / "plain.txt", prefix.root() / "empty"}) {
        SCOPED_TRACE(missing);
        const auto before = prefix.snapshot();
        // The kit folder would be refused too: the prefix is what is wrong.
        const ProgramRun run = runProgram(VEXIL_INSTALLER_PROGRAM,
                                          {"--apply", "--yes", "--prefix", missing.string(), "--kit-folder",
                                           "C:\\Nowhere", "--headers-folder", kHeaders},
                                          prefix.root());
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, noPrefixMessage(missing) + "\n");
        EXPECT_TRUE(run.err.starts_with("No Wine prefix was found at ")) << run.err;
        EXPECT_EQ(prefix.snapshot(), before);
    }
}

TEST_F(ScriptSafetyTest, APrefixWithoutDelphiSaysSoAndSucceeds)
{
    prefix.addFile("Kit/Source/VexilRegister.pas");
    prefix.addFile("Kit/directx8/DirectMusic.pas", kMarker);
    prefix.writeHives(HiveText("REGISTRY\\Machine", "win32").text(),
                      HiveText("REGISTRY\\User\\S-1-5-21-0-0-0-1000", "win32").text());
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--preview"}, {"--apply", "--yes"}}) {
        const ProgramRun run = installer(prefix, arguments);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, "All done.\nNo Delphi 5, 6 or 7 was found in this prefix; nothing to do.\n");
    }
}

// A second run waits for the first; one that does not end in time stops it with exit code 5.
TEST_F(ScriptSafetyTest, ASecondRunWaitsForTheFirstAndGivesUpAfterTenSeconds)
{
    populate(prefix);
    {
        OtherRun other(prefix.path());
        ASSERT_TRUE(other.held());
        const auto before = prefix.snapshot();
        const auto started = std::chrono::steady_clock::now();
        const ProgramRun run = installer(prefix, {"--apply", "--yes"});
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(run.code, 5);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, busyMessage(prefix.path()) + "\n");
        EXPECT_EQ(prefix.snapshot(), before);
    }
    {
        OtherRun other(prefix.path());
        ASSERT_TRUE(other.held());
        auto second = std::async(std::launch::async, [&] { return installer(prefix, {"--apply", "--yes"}); });
        EXPECT_EQ(second.wait_for(std::chrono::milliseconds(700)), std::future_status::timeout) << "it waits";
        other.end();
        const ProgramRun run = second.get();
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(lastLine(run.out), "All done.");
    }
    EXPECT_FALSE(fs::exists(prefix.path() / registry::PrefixLock::fileName)) << "the last run took its lock file away";
}

// Two real runs at once, each with its own headers folder: the second works on what the first
// wrote, so both folders are in the path list and each run kept its own backup.
TEST_F(ScriptSafetyTest, TwoRunsAtOnceFollowEachOther)
{
    populate(prefix);
    auto first = std::async(std::launch::async, [&] { return installer(prefix, {"--apply", "--yes"}); });
    auto second = std::async(std::launch::async, [&] {
        return installer(prefix, {"--apply", "--yes", "--headers-folder", "C:\\Kit\\directx8b"});
    });
    for (const ProgramRun& run : {first.get(), second.get()}) {
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(lastLine(run.out), "All done.");
    }
    const std::string list = searchPath(prefix);
    EXPECT_NE(list.find("C:\\\\Kit\\\\directx8;"), std::string::npos) << list;
    EXPECT_NE(list.find("C:\\\\Kit\\\\directx8b;"), std::string::npos) << list;
    int backups = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(prefix.path()))
        backups += entry.path().extension() == ".bak" ? 1 : 0;
    EXPECT_EQ(backups, 2);
}

TEST_F(ScriptSafetyTest, WineStartingAtTheWriteIsNoSuccess)
{
    populate(prefix);
    app::CommandLine commandLine("VexilInstaller", "");
    declareScriptOptions(commandLine);
    const std::string prefixPath = prefix.path().string();
    const char* argv[] = {"VexilInstaller", "--apply",          "--yes",
                          "--prefix",       prefixPath.c_str(), "--kit-folder",
                          kKit.c_str(),     "--headers-folder", kHeaders.c_str()};
    ASSERT_EQ(commandLine.parse(std::size(argv), argv), std::nullopt);
    std::FILE* log = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    std::unique_ptr<HeldLock> wine;
    const std::optional<int> code = runFromCommandLine(
        commandLine,
        [&](const fs::path&) {
            return Services{prefix.fileSystem(files::PrefixArch::win32),
                            [&](registry::Access access) -> RegistryOpener::result_type {
                                auto opened = registry::WinePrefixStore::open(prefix.path(), access, prefix.places());
                                if (opened.ok)
                                    opened.value->setBeforeWrite([&] { wine = prefix.startWineServer(); });
                                return opened;
                            }};
        },
        ScriptConsole{log, errors, {}});
    EXPECT_EQ(code, 3);
    ASSERT_TRUE(wine && wine->held());
    std::rewind(errors);
    char buffer[4096] = {};
    const size_t got = std::fread(buffer, 1, sizeof buffer - 1, errors);
    EXPECT_TRUE(std::string(buffer, got).starts_with("Wine started while the registry file")) << buffer;
    std::fclose(log);
    std::fclose(errors);
}

// The program in a folder of its own, with the libraries in "DLLs" beside it.
fs::path programWithLibraries(const TestPrefix& prefix)
{
    const fs::path program = prefix.root() / "bin/VexilInstaller";
    fs::create_directories(program.parent_path());
    fs::copy_file(VEXIL_INSTALLER_PROGRAM, program);
    writeFile(prefix.root() / "bin/DLLs/D3DX81ab.dll", "d3dx");
    writeFile(prefix.root() / "bin/DLLs/MPPSDK.dll", "mppsdk");
    return program;
}

TEST_F(ScriptSafetyTest, EachLibraryGetsOneLineThatSaysWhatBecameOfIt)
{
    populate(prefix);
    const fs::path program = programWithLibraries(prefix);
    const std::string from = "Z:" + (prefix.root() / "bin/DLLs").string() + "/";
    auto windows = [](std::string path) {
        for (char& c : path)
            c = c == '/' ? '\\' : c;
        return path;
    };
    const std::string source = windows(from);
    const std::string system = "C:\\windows\\system32\\";
    const struct {
        const char* what;
        std::vector<std::string> lines;
    } cases[] = {
        {"first copy",
         {"Copied \"" + source + "D3DX81ab.dll\" to \"" + system + "D3DX81ab.dll\".",
          "Copied \"" + source + "MPPSDK.dll\" to \"" + system + "MPPSDK.dll\"."}},
        {"again",
         {"\"" + system + "D3DX81ab.dll\" is already there with the same contents and was kept.",
          "\"" + system + "MPPSDK.dll\" is already there with the same contents and was kept."}},
        {"without the first library",
         {"\"" + source + "D3DX81ab.dll\" was not found, so it was not copied to \"" + system + "D3DX81ab.dll\".",
          "\"" + source + "MPPSDK.dll\" was not copied to \"" + system + "MPPSDK.dll\", as \"" + source +
              "D3DX81ab.dll\" is missing."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "without the first library")
            fs::remove(prefix.root() / "bin/DLLs/D3DX81ab.dll");
        const ProgramRun run = installer(prefix, {"--apply", "--yes", "--copy-libraries"}, program);
        EXPECT_EQ(run.code, 0) << run.err;
        std::vector<std::string> tail;
        std::string out = run.out;
        for (int i = 0; i < 2 && !out.empty(); ++i) {
            tail.insert(tail.begin(), lastLine(out));
            out.erase(out.size() - tail.front().size() - 1);
        }
        EXPECT_EQ(tail, c.lines);
        EXPECT_EQ(lastLine(out), "All done.");
    }
    EXPECT_EQ(readFile(prefix.path() / "drive_c/windows/system32/MPPSDK.dll"), "mppsdk");
}

// A package file or a library that the prefix's owner may not move or write is no success: its
// line says why in place of the line that says it was done, the script ends with exit code 6,
// and the file left behind gets no empty folders beside the backup.
TEST_F(ScriptSafetyTest, WhatCouldNotBeMovedOrCopiedIsToldAndNoSuccess)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "needs root to run on another user's prefix";
    ASSERT_EQ(::chmod(prefix.root().c_str(), 0755), 0);
    HiveText user("REGISTRY\\User\\S-1-5-21-0-0-0-1000", "win32");
    user.key("Software\\Borland\\Delphi\\7.0\\Disabled Packages")
        .str("C:\\locked\\kept.bpl", "DelphiX kept")
        .str("C:\\free\\moved.bpl", "Vexil moved");
    populate(prefix, user);
    prefix.addFile("locked/kept.bpl", "stays");
    prefix.addFile("free/moved.bpl", "goes");
    fs::create_directories(prefix.path() / "drive_c/windows/system32");
    const fs::path program = programWithLibraries(prefix);
    for (auto it = fs::recursive_directory_iterator(prefix.path()); it != decltype(it)(); ++it)
        ASSERT_EQ(::lchown(it->path().c_str(), nobodyId, nobodyId), 0);
    ASSERT_EQ(::chown(prefix.path().c_str(), nobodyId, nobodyId), 0);
    // Its owner may not take a file out of this folder, nor put one into the system folder.
    ASSERT_EQ(::chmod((prefix.path() / "drive_c/locked").c_str(), 0555), 0);
    ASSERT_EQ(::chmod((prefix.path() / "drive_c/windows/system32").c_str(), 0555), 0);

    const ProgramRun run = installer(prefix, {"--apply", "--yes", "--copy-libraries"}, program);
    EXPECT_EQ(run.code, scriptIncomplete) << run.err;
    EXPECT_NE(run.out.find("DelphiX disabled package \"DelphiX kept\" found. Delphi config adjusted, but the BPL "
                           "\"C:\\locked\\kept.bpl\" could not be removed: Permission denied.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("\"DelphiX kept\" found. BPL removed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Vexil disabled package \"Vexil moved\" found. BPL removed and Delphi config adjusted.\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("D3DX81ab.dll\" could not be copied to \"C:\\windows\\system32\\D3DX81ab.dll\": "),
              std::string::npos)
        << run.out;
    EXPECT_EQ(readFile(prefix.path() / "drive_c/locked/kept.bpl"), "stays");
    EXPECT_FALSE(prefix.hasFile("free/moved.bpl"));
    // Beside the backup: the moved file and its folders, and nothing else.
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(prefix.path()))
        if (entry.path().extension() == ".removed")
            for (auto it = fs::recursive_directory_iterator(entry.path()); it != decltype(it)(); ++it)
                kept.push_back(fs::relative(it->path(), entry.path()).string());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"drive_c", "drive_c/free", "drive_c/free/moved.bpl"}));

    // Again, with no package left to take away: the library alone says the run is not done.
    const ProgramRun again = installer(prefix, {"--apply", "--yes", "--copy-libraries"}, program);
    EXPECT_EQ(again.code, scriptIncomplete) << again.err;
    EXPECT_EQ(again.out.find("disabled package"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("D3DX81ab.dll\": Permission denied.\n"), std::string::npos) << again.out;
}

// Root on a prefix of user nobody, who has planted what a value and a link can reach: the run
// reaches nothing nobody could not, takes nothing from outside the prefix's own drives, and
// every file it makes is nobody's.
TEST_F(ScriptSafetyTest, RootOnAnotherUsersPrefixWorksAsThatUser)
{
    if (!canSwitchUser())
        GTEST_SKIP() << "needs root to run on another user's prefix";
    const fs::path root = prefix.root();
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    // Root's own files: one that only root may reach, one in a folder that nobody may read but
    // not change, and a folder nobody may change but that a drive link made by root leads to.
    writeFile(root / "rootonly/victim.bpl", "root's secret");
    ASSERT_EQ(::chmod((root / "rootonly").c_str(), 0700), 0);
    writeFile(root / "rootdir/linked.bpl", "root's file");
    writeFile(root / "ddrive/elsewhere.bpl", "on a drive root made");
    ASSERT_EQ(::chown((root / "ddrive").c_str(), nobodyId, nobodyId), 0);
    ASSERT_EQ(::chown((root / "ddrive/elsewhere.bpl").c_str(), nobodyId, nobodyId), 0);
    fs::create_directory_symlink(root / "ddrive", prefix.path() / "dosdevices/d:");

    auto windows = [](const fs::path& host) {
        std::string path = "Z:" + host.string();
        for (char& c : path)
            c = c == '/' ? '\\' : c;
        return path;
    };
    HiveText user("REGISTRY\\User\\S-1-5-21-0-0-0-1000", "win32");
    user.key("Software\\Borland\\Delphi\\7.0\\Disabled Packages")
        .str(windows(root / "rootonly/victim.bpl"), "DelphiX victim")
        .str("C:\\Bpl\\linked.bpl", "DelphiX linked")
        .str("D:\\elsewhere.bpl", "DelphiX elsewhere")
        .str("C:\\old\\own.bpl", "DelphiX own");
    populate(prefix, user);
    prefix.addFile("old/own.bpl", "nobody's package");
    const fs::path program = programWithLibraries(prefix);
    // Everything of the prefix is nobody's (the d: link aside, which root made).
    for (auto it = fs::recursive_directory_iterator(prefix.path()); it != decltype(it)(); ++it) {
        if (it->path().filename() != "d:") {
            ASSERT_EQ(::lchown(it->path().c_str(), nobodyId, nobodyId), 0);
        }
    }
    ASSERT_EQ(::chown(prefix.path().c_str(), nobodyId, nobodyId), 0);
    ASSERT_EQ(runAsUser(nobodyId,
                        [&] {
                            return ::symlink((root / "rootdir").c_str(), (prefix.path() / "drive_c/Bpl").c_str()) == 0
                                       ? 0
                                       : 1;
                        }),
              0);

    const ProgramRun run = installer(prefix, {"--apply", "--yes", "--copy-libraries"}, program);
    EXPECT_EQ(run.code, 6) << "a package file stayed: " << run.err;
    EXPECT_NE(run.out.find("DelphiX disabled package \"DelphiX elsewhere\" found. Delphi config adjusted, but the BPL "
                           "\"D:\\elsewhere.bpl\" could not be removed: it lies outside the prefix's own drives.\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("The package file \"D:\\elsewhere.bpl\" lies outside the prefix's own drives and was "
                           "left where it is.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("victim.bpl\" lies outside"), std::string::npos) << "Z: is a drive nobody made";

    // Root's files are where they were, as they were.
    EXPECT_EQ(readFile(root / "rootonly/victim.bpl"), "root's secret");
    EXPECT_EQ(readFile(root / "rootdir/linked.bpl"), "root's file");
    EXPECT_EQ(readFile(root / "ddrive/elsewhere.bpl"), "on a drive root made");
    // Nobody's own package went beside the backup; the hive, the backup, the libraries and
    // every folder made are nobody's.
    int removed = 0, backups = 0;
    for (auto it = fs::recursive_directory_iterator(prefix.path()); it != decltype(it)(); ++it) {
        if (it->path().filename() == "d:")
            continue;
        struct stat st {};
        ASSERT_EQ(::lstat(it->path().c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, nobodyId) << it->path();
        EXPECT_EQ(st.st_gid, nobodyId) << it->path();
        removed += it->path().filename() == "own.bpl" ? 1 : 0;
        backups += it->path().extension() == ".bak" ? 1 : 0;
        EXPECT_NE(it->path().filename(), "victim.bpl");
        EXPECT_NE(it->path().filename(), "linked.bpl");
    }
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(prefix.hasFile("old/own.bpl"));
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(readFile(prefix.path() / "drive_c/windows/system32/D3DX81ab.dll"), "d3dx");
}

}  // namespace
