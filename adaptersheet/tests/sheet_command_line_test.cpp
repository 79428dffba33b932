// The command line both programs read: what a run is asked to do, and --help as each system shows
// its exit codes. The Linux program's own texts are run in command_line_test.cpp.

#include "report_json.h"
#include "sheet_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexil::adaptersheet {
namespace {

// Only the request is checked here: an accepted command line yields an exitCode that tests false
// and no text, and no report is run.
TEST(SheetCommandLineTest, OptionsMakeTheRequest)
{
    // The expected output shows the defaults and who wins: nothing gives DeviceCaps.html, --json
    // alone turns that into "-", a named file overrides both, and of two --output options the last
    // one counts.
    const struct {
        std::vector<std::string> arguments;
        const char* output;
        bool json;
    } cases[] = {
        {{}, "DeviceCaps.html", false},
        {{"--json"}, "-", true},
        {{"--output=caps.json", "--json"}, "caps.json", true},
        {{"--output", "-"}, "-", false},
        {{"--output", "a.html", "--output", "b.html"}, "b.html", false},
        {{"--output", "--json"}, "--json", false},  // a value is taken as it is
        {{"--output", "R\xC3\xA9sultat.html"}, "R\xC3\xA9sultat.html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const CommandLineOutcome outcome = readCommandLine(c.arguments, ExitCodeForm::windowsCode);
        EXPECT_FALSE(outcome.exitCode);
        EXPECT_EQ(outcome.out + outcome.err, "");
        EXPECT_EQ(outcome.request.output, c.output);
        // The document kind is held as a function, so JSON is recognised by comparing with
        // reportJson. After "--output --json" the second word has been used up as the file name,
        // and json must not be set.
        EXPECT_EQ(outcome.request.json == reportJson, c.json);
        // The expected value is worked out from the first argument, so a row that names a file has
        // to put --output first. An explicit "-" counts as chosen too.
        EXPECT_EQ(outcome.request.chosenOutput, !c.arguments.empty() && c.arguments[0] != "--json")
            << "a file the user names is replaced whole";
    }
}

TEST(SheetCommandLineTest, ABadArgumentAnywhereIsRefusedBeforeHelpOrVersion)
{
    // In the second and third rows a valid --help or --version stands before the mistake and the
    // mistake still wins, so the whole list is read before either is answered. After "--" even
    // --json is a plain argument.
    const struct {
        std::vector<std::string> arguments;
        const char* reason;
    } cases[] = {
        {{"-x"}, "Unknown option 'x'."},
        {{"--help", "--frobnicate"}, "Unknown option 'frobnicate'."},
        {{"--version", "--output"}, "Missing value after '--output'."},
        {{"--output="}, "Bad value '' for --output: give a file name, or - for standard output."},
        {{"--", "--json"}, "Unexpected argument '--json'."},
        {{"-"}, "Unexpected argument '-'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const CommandLineOutcome outcome = readCommandLine(c.arguments, ExitCodeForm::linuxStatus);
        EXPECT_EQ(outcome.exitCode, badArgumentsExitCode);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, std::string("AdapterSheet: ") + c.reason + "\nTry 'AdapterSheet --help'.\n");
    }
}

TEST(SheetCommandLineTest, HelpListsTheExitCodesAsTheSystemReturnsThem)
{
    // Linux keeps the low eight bits of an exit code: -1 becomes 255 and -4 becomes 256 - 4 = 252.
    // The newlines in the searched text pin it to a whole line.
    const std::string linuxHelp = helpText(ExitCodeForm::linuxStatus), windows = helpText(ExitCodeForm::windowsCode);
    EXPECT_NE(linuxHelp.find("\n  255  no Direct3D object (-1)\n"), std::string::npos) << linuxHelp;
    EXPECT_NE(linuxHelp.find("\n  252  the report could not be written (-4)\n"), std::string::npos) << linuxHelp;
    EXPECT_NE(windows.find("\n  -1  no Direct3D object\n"), std::string::npos) << windows;
    EXPECT_NE(windows.find("\n  -4  the report could not be written\n"), std::string::npos) << windows;
    EXPECT_EQ(windows.find("255"), std::string::npos) << windows;
    const CommandLineOutcome help = readCommandLine(std::vector<std::string>{"-h"}, ExitCodeForm::windowsCode);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, windows);
}

}  // namespace
}  // namespace vexil::adaptersheet
