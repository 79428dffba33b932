// VexilInstaller --preview/--apply: the real program on a fixture prefix, with no display,
// against what the window does on the same prefix.

#include "frmMain.h"
#include "script_run.h"
#include "ui_frmMain.h"

#include <vexil/registry/wine_prefix.h>
#include <vexil/testing/app_environment.h>
#include <vexil/testing/program_run.h>
#include <vexil/testing/test_prefix.h>

#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace vexil;
using namespace vexil::installer;
using namespace vexil::testing;
namespace fs = std::filesystem;

namespace {

// Both strings go unchanged to the program and to the window's fields, so their logs can be
// compared line by line. populate() creates the matching folders on drive C.
const std::string kKit = "C:\\Kit\\Source\\";
const std::string kHeaders = "C:\\Kit\\directx8";

// A prefix with Delphi 7, a DelphiX package and an old JEDI path, and the kit's folders.
void populate(TestPrefix& prefix)
{
    prefix.addFile("Kit/Source/VexilRegister.pas");
    prefix.addFile("Kit/directx8/DirectMusic.pas", "ppSegmentState: PIDirectMusicSegmentState");
    prefix.addFile("Jedi/DirectDraw.pas");
    // In a 64-bit prefix a 32-bit program's machine keys live under Wow6432Node, while its user
    // keys have no such level. That is why just one of the two Delphi paths has it.
    HiveText machine("REGISTRY\\Machine", "win64");
    machine.key("Software\\Wow6432Node\\Borland\\Delphi\\7.0").str("RootDir", "C:\\D7");
    HiveText user("REGISTRY\\User\\S-1-5-21-0-0-0-1000", "win64");
    user.key("Software\\Borland\\Delphi\\7.0\\Known Packages").str("C:\\D7\\Bin\\x.bpl", "DelphiX 7");
    user.key("Software\\Borland\\Delphi\\7.0\\Library").str("Search Path", "C:\\Jedi");
    // Both hives are written whole, so calling populate() again also replaces a hive that a test
    // has broken.
    prefix.writeHives(machine.text(), user.text());
}

// A hive's registry content: the times Wine stamps on keys and the header's left out.
std::string content(const fs::path& hive)
{
    std::istringstream in(readFile(hive));
    std::string result, line;
    // Turns "[Software\\Borland] 1700000000" into "[Software\\Borland]". Two runs write their keys
    // at different moments, so the number would make equal registries look different.
    static const std::regex keyLine(R"((\[.*\]) \d+)");
    while (std::getline(in, line)) {
        if (line.starts_with("#time=") || line.starts_with(";;"))
            continue;
        result += std::regex_replace(line, keyLine, "$1") + "\n";
    }
    return result;
}

// Every file of the prefix (hive backups aside) with its content, hives by their registry content.
std::map<std::string, std::string> state(const TestPrefix& prefix)
{
    // Keyed by the path relative to the prefix, so two prefixes in different places compare equal
    // when their files do.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix.path())) {
        const std::string name = fs::relative(entry.path(), prefix.path()).string();
        // is_regular_file() follows links, hence the separate test for a symlink. Searching the
        // whole relative path for ".bak" also leaves out files inside a folder whose name contains
        // it.
        if (!entry.is_regular_file() || entry.is_symlink() || name.ends_with(".bak") ||
            name.find(".bak") != std::string::npos)
            continue;
        files[name] = name.ends_with(".reg") ? content(entry.path()) : readFile(entry.path());
    }
    return files;
}

// An empty memo gives one empty line, so back() on the result is valid even when nothing was
// logged.
std::vector<std::string> logLines(const QTextEdit* memo)
{
    std::vector<std::string> result;
    for (const QString& line : memo->toPlainText().split('\n'))
        result.push_back(line.toStdString());
    return result;
}

// The newline that ends the output adds no empty line: "a\nb\n" gives two entries, just as
// logLines() does for a memo holding "a\nb". Empty output gives none.
std::vector<std::string> outputLines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Runs the installer as a separate process and the window inside the test, both on prefixes filled
// by populate(). GoogleTest builds a new fixture for each test, so no test sees another's changes.
class ScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApplication();
        populate(prefix);
    }

    // The folders are appended after the caller's arguments and the last option given wins, so a
    // caller can't choose another prefix or kit folder through this helper.
    ProgramRun installer(std::vector<std::string> arguments, const TestPrefix& on)
    {
        arguments.insert(arguments.end(),
                         {"--prefix", on.path().string(), "--kit-folder", kKit, "--headers-folder", kHeaders});
        return runProgram(VEXIL_INSTALLER_PROGRAM, arguments, on.root());
    }

    // The window on `on`, with the same folders in its fields.
    std::unique_ptr<TfrmMain> window(const TestPrefix& on)
    {
        files::FileSystem files(files::PathMapper(on.path(), files::PrefixArch::win64),
                                on.root() / "bin/VexilInstaller");
        // The opener holds a reference to `on`, so the prefix must outlive the returned form.
        // Tests declare the form after its prefix, which destroys them in the right order.
        auto form = std::make_unique<TfrmMain>(Services{files, [&on](registry::Access access) {
                                                            return registry::WinePrefixStore::open(on.path(), access,
                                                                                                   on.places());
                                                        }});
        form->ui().edVexil->setText(QString::fromStdString(kKit));
        form->ui().edDirectX->setText(QString::fromStdString(kHeaders));
        return form;
    }

    ScriptedMessages messages;
    TestPrefix prefix;
};

TEST_F(ScriptRunTest, APreviewLogsWhatTheWindowLogsAndChangesNothing)
{
    // Taken before the program runs and compared before the window opens, so a change can be
    // blamed on the program alone, and the window starts from the same prefix.
    const auto before = prefix.snapshot();
    const ProgramRun run = installer({"--preview"}, prefix);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(prefix.snapshot(), before);

    auto form = window(prefix);
    form->btGoClick(form->ui().btGo);
    const std::vector<std::string> shown = logLines(form->ui().memoLog);
    EXPECT_EQ(outputLines(run.out), shown);
    EXPECT_EQ(shown.back(), "All done.");
    // Two logs that are equal because both are nearly empty would prove nothing, so a minimum
    // length is asked for as well.
    EXPECT_GT(shown.size(), 4u);
}

TEST_F(ScriptRunTest, AnApplyChangesWhatTheWindowsGoChanges)
{
    // An apply changes its starting point, so the window gets a second prefix with the same
    // content instead of sharing the program's.
    TestPrefix windows;
    populate(windows);
    auto form = window(windows);
    // The answer must be waiting before the click: the handler asks and finishes the run before it
    // returns, and the log is read straight after.
    messages->queue(app::MessageAnswer::yes);
    form->btGoForRealClick(form->ui().btGoForReal);
    ASSERT_EQ(logLines(form->ui().memoLog).back(), "All done.");
    // Without this, the final comparison would also pass if neither the window nor the program had
    // changed anything.
    const auto untouched = state(prefix);

    const ProgramRun run = installer({"--apply", "--yes"}, prefix);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(outputLines(run.out), logLines(form->ui().memoLog));
    EXPECT_NE(state(prefix), untouched);
    // state() rather than snapshot(), because key times and backups may differ between two runs
    // that did the same work.
    EXPECT_EQ(state(prefix), state(windows));
}

TEST_F(ScriptRunTest, EveryRefusedRunExitsWithItsCodeAndLeavesEveryFileAsItWas)
{
    // Wine "running" in the prefix where the real program looks for it.
    const fs::path serverFolder = [&] {
        // The installer runs as a real process and can't be handed the fixture's places, so the
        // lock has to sit in a folder that this process's own places lead to.
        for (const fs::path& folder :
             registry::wineServerFolders(prefix.path(), registry::WineServerPlaces::forThisProcess())) {
            if (folder.parent_path().filename().string().starts_with(".wine-"))
                return folder;
        }
        return fs::path();
    }();
    // With an empty path the lock would land in the working directory and the Wine case would test
    // nothing.
    ASSERT_FALSE(serverFolder.empty());
    // Remembered for the cleanup at the end: a parent that was already there may hold other
    // servers' folders and must stay.
    const bool serverParentExisted = fs::exists(serverFolder.parent_path());

    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int code;
        std::string err;
    };
    // Built by the installer's own function, so this case checks that the message is printed, not
    // its wording.
    const std::string wine = wineRunningMessage(prefix.path());
    const std::vector<Case> cases = {
        {"Wine runs", {"--apply", "--yes"}, 3, wine + "\n"},
        {"no one to confirm",
         {"--apply"},
         4,
         "VexilInstaller: --apply changes the Delphi set up and no one is here to confirm it: give --yes, or run it "
         "on a terminal. Nothing was changed.\n"},
        {"a broken hive", {"--preview"}, 1, ""},
        {"a broken hive, apply", {"--apply", "--yes", "--copy-libraries"}, 1, ""},
        {"a wrong kit folder",
         {"--preview", "--kit-folder", "C:\\Jedi"},
         1,
         "Incorrect Vexil path specified: VexilRegister.pas not found!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Held through the run and released at the end of the iteration, so the later cases don't
        // find Wine running.
        std::unique_ptr<HeldLock> server;
        if (c.code == 3)
            server = std::make_unique<HeldLock>(serverFolder / "lock");
        const bool broken = std::string(c.what).starts_with("a broken hive");
        if (broken)
            writeFile(prefix.path() / "user.reg", "WINE REGISTRY Version 2\n[unterminated\n");
        // Taken after the hive is broken: the damaged file itself must come through the run
        // unchanged.
        const auto before = prefix.snapshot();
        std::vector<std::string> arguments = c.arguments;
        // The last option given wins: the kit folder of the case after the fixture's.
        ProgramRun run;
        // True for the wrong kit folder alone. installer() would append the good folder after
        // C:\Jedi and so hide the mistake; the size check protects the case with a single
        // argument.
        if (arguments.size() > 1 && arguments[1] == "--kit-folder") {
            arguments.insert(arguments.end(), {"--prefix", prefix.path().string(), "--headers-folder", kHeaders});
            run = runProgram(VEXIL_INSTALLER_PROGRAM, arguments, prefix.root());
        } else {
            run = installer(arguments, prefix);
        }
        EXPECT_EQ(run.code, c.code);
        EXPECT_EQ(run.out, "");
        // Just the start is compared, so the test doesn't depend on how the parser words the
        // reason.
        if (broken)
            EXPECT_TRUE(run.err.starts_with("Cannot read the registry file \"" + (prefix.path() / "user.reg").string()))
                << run.err;
        else
            EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(prefix.snapshot(), before);
        if (broken)
            populate(prefix);
    }
    fs::remove_all(serverParentExisted ? serverFolder : serverFolder.parent_path());
}

// Calls runFromCommandLine() inside the test, because a started program would need a terminal to
// be asked. The console's third member answers in its place.
TEST_F(ScriptRunTest, TheConfirmationIsAskedOnceAndOnlyYesApplies)
{
    // "No" comes first and must leave the prefix untouched, so "yes" still has everything to
    // change.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        app::CommandLine commandLine("VexilInstaller", "");
        declareScriptOptions(commandLine);
        // argv keeps a pointer into this string, so it needs a name and must live as long as argv
        // is used.
        const std::string prefixPath = prefix.path().string();
        const char* argv[] = {"VexilInstaller", "--apply",    "--prefix",         prefixPath.c_str(),
                              "--kit-folder",   kKit.c_str(), "--headers-folder", kHeaders.c_str()};
        ASSERT_EQ(commandLine.parse(std::size(argv), argv), std::nullopt);

        std::FILE* log = std::tmpfile();
        std::FILE* errors = std::tmpfile();
        std::vector<std::string> asked;
        ScriptConsole console{log, errors, [&](const std::string& question) -> std::optional<bool> {
                                  asked.push_back(question);
                                  return yes;
                              }};
        const auto before = prefix.snapshot();
        const std::optional<int> code = runFromCommandLine(
            commandLine,
            [&](const fs::path& chosen) {
                EXPECT_EQ(chosen, prefix.path());
                return Services{prefix.fileSystem(files::PrefixArch::win64), [&](registry::Access access) {
                                    return registry::WinePrefixStore::open(prefix.path(), access, prefix.places());
                                }};
            },
            console);
        EXPECT_EQ(code, yes ? 0 : 4);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].starts_with("You are about to change your Delphi set up.")) << asked[0];
        // Checks both ways at once: after "no" the snapshots must be equal, after "yes" they must
        // differ.
        EXPECT_EQ(prefix.snapshot() == before, !yes);
        std::fclose(log);
        std::fclose(errors);
    }
}

TEST_F(ScriptRunTest, RunOptionsWithoutARunAndRunsThatExcludeEachOtherAreRefused)
{
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"--yes"}, "--yes needs --preview or --apply."},
        {{"--prefix", "/x"}, "--prefix needs --preview or --apply."},
        {{"--preview", "--apply"}, "--preview and --apply exclude each other: choose one."},
        {{"--preview", "--copy-libraries"}, "--copy-libraries goes with --apply, not with --preview."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Not through installer(), which adds --prefix and the folder options and would change the
        // very combination under test.
        const ProgramRun run = runProgram(VEXIL_INSTALLER_PROGRAM, c.arguments, prefix.root());
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, "VexilInstaller: " + c.line + "\nTry 'VexilInstaller --help'.\n");
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
