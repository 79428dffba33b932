// The Windows build of AdapterSheet on a real Direct3D 8: the 64-bit .exe runs under Wine in a
// scratch prefix (made once for the whole suite) on the X display this process was started on
// (CTest starts it under xvfb-run). Its report must hold what adapter_probe.exe, a second test
// program of ours, reads from the same d3d8.dll; with d3d8.dll disabled it must fail as the
// program does when there is no Direct3D object. It takes the Linux program's options, and is
// shipped stripped with its version and manifest. The 32-bit .exe must do as the 64-bit one
// where Wine runs 32-bit programs. Skips where Wine, the display or the Windows build (mingw-w64)
// is missing.

#include "flag_sections.h"
#include "sheet_command_line.h"

#include <vexil_version.h>

#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace vexil::adaptersheet {
namespace {

namespace fs = std::filesystem;

const std::string sheetProgram = ADAPTERSHEET_WINDOWS_PROGRAM;
const std::string probeProgram = ADAPTERSHEET_WINDOWS_PROBE;
const std::string sheetProgram32 = ADAPTERSHEET_WINDOWS_PROGRAM_32;
const std::string probeProgram32 = ADAPTERSHEET_WINDOWS_PROBE_32;

struct Finished {
    int status = -1;  // the Linux exit status, or -1 when the process did not end normally
    std::string output;
    std::string errors;  // standard error, where asked for
};

// The full path of `name` found on PATH, or empty.
std::string onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs `arguments` in `folder` with `environment` added to ours; collects standard output, and
// standard error into `errorFile` (else it drops it with Wine's own messages).
Finished run(const std::vector<std::string>& arguments, const fs::path& folder,
             const std::map<std::string, std::string>& environment, const fs::path& errorFile = "/dev/null")
{
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string entry = *variable;
        if (!environment.contains(entry.substr(0, entry.find('='))))
            variables.push_back(entry);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : variables)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (std::string& argument : args)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    Finished finished;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return finished;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            finished.output.append(buffer, static_cast<std::size_t>(n));
        int status = 0;
        if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
            finished.status = WEXITSTATUS(status);
        if (errorFile != "/dev/null")
            finished.errors = vexil::testing::readFile(errorFile);
    }
    ::close(pipeEnds[0]);
    return finished;
}

// One table of the report: its value rows and its flag sections, each a list of name and cell.
using Rows = std::vector<std::pair<std::string, std::string>>;
struct Table {
    std::string title;
    Rows values;
    std::vector<std::pair<std::string, Rows>> sections;
};

std::string between(const std::string& line, const std::string& head, const std::string& tail)
{
    if (line.size() < head.size() + tail.size() || !line.starts_with(head) || !line.ends_with(tail))
        return {};
    return line.substr(head.size(), line.size() - head.size() - tail.size());
}

std::vector<Table> parseTables(const std::vector<std::string>& lines)
{
    std::vector<Table> tables;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string heading = between(lines[i], "<th colspan=2><div align=\"left\">", "</div></th>");
        if (!heading.empty() && i > 0 && lines[i - 1] == "<tr bgcolor=\"#CCCCCC\">") {
            tables.push_back({heading, {}, {}});
        } else if (!heading.empty() && !tables.empty()) {
            tables.back().sections.push_back({heading, {}});
        } else if (lines[i] == "<tr>" && i + 3 < lines.size() && !tables.empty()) {
            Rows& rows = tables.back().sections.empty() ? tables.back().values : tables.back().sections.back().second;
            rows.emplace_back(between(lines[i + 1], "<td>", "</td>"), lines[i + 2]);
            i += 3;
        }
    }
    return tables;
}

std::string cellOf(const Rows& rows, const std::string& name)
{
    for (const auto& [rowName, cell] : rows)
        if (rowName == name)
            return cell;
    return "(no row " + name + ")";
}

// What adapter_probe.exe printed of one adapter: field name to value, as printed.
using ProbedAdapter = std::map<std::string, std::string>;

std::vector<ProbedAdapter> parseProbe(const std::string& output)
{
    std::vector<ProbedAdapter> adapters;
    std::stringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r'))
            line.pop_back();
        const auto space = line.find(' ');
        const std::string name = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (name == "adapter")
            adapters.emplace_back();
        else if (!adapters.empty())
            adapters.back()[name] = value;
    }
    return adapters;
}

unsigned long number(const ProbedAdapter& adapter, const std::string& field)
{
    const auto found = adapter.find(field);
    if (found == adapter.end()) {
        ADD_FAILURE() << "the probe printed no " << field;
        return 0;
    }
    return std::stoul(found->second);
}

std::string td(const std::string& text)
{
    return "<td>" + text + "</td>";
}

const std::set<std::string> realFields{"MaxVertexW",      "GuardBandLeft", "GuardBandTop", "GuardBandRight",
                                       "GuardBandBottom", "ExtentsAdjust", "MaxPointSize", "MaxPixelShaderValue"};

std::string twoDecimals(const std::string& probed)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(std::stof(probed)));
    return text;
}

class WineReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        wine_ = onPath("wine");
        if (wine_.empty()) {
            absent_ = "Wine is not installed (tools/bootstrap.sh test installs wine and wine64)";
            return;
        }
        if (!fs::exists(sheetProgram) || !fs::exists(probeProgram)) {
            absent_ = "the Windows build is missing (mingw-w64 is not installed): " + sheetProgram;
            return;
        }
        if (!std::getenv("DISPLAY")) {
            absent_ = "no X display: Wine's Direct3D needs one (CTest runs this suite under xvfb-run)";
            return;
        }
        prefix_ = std::make_unique<vexil::testing::TempDir>();
        // Mono and Gecko are left out: their installers would ask to download them.
        const Finished booted = run({wine_, "wineboot", "--init"}, prefix_->path(),
                                    wineEnvironment({{"WINEDLLOVERRIDES", "mscoree=;mshtml="}}));
        if (booted.status != 0)
            absent_ = "wineboot could not make a prefix in " + prefix_->path().string();
    }

    static void TearDownTestSuite()
    {
        if (prefix_) {
            const std::string server = onPath("wineserver");
            if (!server.empty())
                run({server, "--kill", "--wait"}, prefix_->path(), wineEnvironment());
            prefix_.reset();
        }
    }

    void SetUp() override
    {
        if (!absent_.empty())
            GTEST_SKIP() << absent_;
    }

    static std::map<std::string, std::string> wineEnvironment(std::map<std::string, std::string> more = {})
    {
        more.emplace("WINEPREFIX", (prefix_->path() / "prefix").string());
        more.emplace("WINEARCH", "win64");
        more.emplace("WINEDEBUG", "-all");
        return more;
    }

    // Runs a Windows program under Wine in the test's own folder; its standard error is kept
    // outside that folder.
    Finished runWindows(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {})
    {
        arguments.insert(arguments.begin(), wine_);
        return run(arguments, folder_.path(), wineEnvironment(std::move(environment)), errors_.path() / "stderr");
    }

    std::vector<std::string> folderContent() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder_.path()))
            names.push_back(fs::relative(entry.path(), folder_.path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The Windows name of a file of the Linux build (Wine's drive Z: is the root).
    static std::string windowsPath(const std::string& linuxPath)
    {
        std::string path = "Z:" + linuxPath;
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }

    std::vector<std::string> fileLines(const char* name)
    {
        std::vector<std::string> lines;
        const std::string text = vexil::testing::readFile(folder_.path() / name);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << name << " ends without CR LF: " << text.substr(start);
                break;
            }
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    vexil::testing::TempDir folder_;
    vexil::testing::TempDir errors_;
    static inline std::string wine_;
    static inline std::string absent_;
    static inline std::unique_ptr<vexil::testing::TempDir> prefix_;
};

TEST_F(WineReportTest, ReportsWhatWinesDirect3DSaysOfEachAdapter)
{
    const Finished probe = runWindows({probeProgram});
    ASSERT_EQ(probe.status, 0) << probe.output;
    const std::vector<ProbedAdapter> adapters = parseProbe(probe.output);
    ASSERT_FALSE(adapters.empty()) << probe.output;

    const Finished sheet = runWindows({sheetProgram});
    EXPECT_EQ(sheet.status, 0);
    // The Windows run-time writes each line break as CR LF.
    EXPECT_EQ(sheet.output, "AdapterSheet 1.0\r\n\r\nDeviceCaps.html has been created.\r\n\r\n");
    EXPECT_FALSE(fs::exists(folder_.path() / "error.txt"));

    const std::vector<std::string> lines = fileLines("DeviceCaps.html");
    ASSERT_EQ(lines.size(), 6 + 1053 * adapters.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"<html>", "<head>", "<title>DeviceCaps</title>", "</head>"}));
    EXPECT_TRUE(lines[lines.size() - 2].starts_with("Extracted by AdapterSheet 1.01 - <a href=\""))
        << lines[lines.size() - 2];
    EXPECT_EQ(lines.back(), "</html>");

    const std::vector<Table> tables = parseTables(lines);
    ASSERT_EQ(tables.size(), 2 * adapters.size());
    for (std::size_t a = 0; a < adapters.size(); ++a) {
        SCOPED_TRACE("adapter " + std::to_string(a));
        const ProbedAdapter& probed = adapters[a];
        const Table& identity = tables[2 * a];
        const Table& caps = tables[2 * a + 1];
        EXPECT_EQ(identity.title, "Graphics Card Info");
        EXPECT_EQ(caps.title, "DirectGraphics HAL DeviceCaps");

        // Wine's adapter, as d3d8.dll told the probe.
        EXPECT_EQ(cellOf(identity.values, "Description"), td(probed.at("Description")));
        EXPECT_EQ(cellOf(identity.values, "Driver"), td(probed.at("Driver")));
        for (const char* field : {"VendorId", "DeviceId", "SubSysId", "Revision"})
            EXPECT_EQ(cellOf(identity.values, field), td(std::to_string(number(probed, field)))) << field;
        const unsigned long high = number(probed, "DriverVersion.HighPart");
        const unsigned long low = number(probed, "DriverVersion.LowPart");
        EXPECT_EQ(cellOf(identity.values, "DriverVersion"),
                  td(std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." +
                     std::to_string(low >> 16) + "." + std::to_string(low & 0xFFFF)));
        EXPECT_EQ(identity.values.size(), 9u);

        // The caps rows: counts in decimal, reals with two decimals, the shader versions, and every
        // flag row against the bit of its word as the probe read it.
        ASSERT_EQ(caps.values.size(), 28u);
        EXPECT_EQ(cellOf(caps.values, "DeviceType"), td("D3DDEVTYPE_HAL"));
        for (const auto& [name, cell] : caps.values) {
            if (name == "DeviceType")
                continue;
            const std::string value = probed.contains(name) ? probed.at(name) : "(not probed)";
            if (name == "VertexShaderVersion" || name == "PixelShaderVersion") {
                const unsigned long version = number(probed, name);
                EXPECT_EQ(cell, td(std::to_string((version >> 8) & 0xFF) + "." + std::to_string(version & 0xFF)));
            } else if (realFields.contains(name)) {
                EXPECT_EQ(cell, td(twoDecimals(value))) << name;
            } else {
                EXPECT_EQ(cell, td(value)) << name;
            }
        }
        EXPECT_EQ(cellOf(caps.values, "AdapterOrdinal"), td(std::to_string(a)));

        ASSERT_EQ(caps.sections.size(), flagSections().size());
        for (std::size_t s = 0; s < caps.sections.size(); ++s) {
            const FlagSection& expected = flagSections()[s];
            const auto& [word, rows] = caps.sections[s];
            EXPECT_EQ(word, expected.name);
            const unsigned long bits = number(probed, word);
            ASSERT_EQ(rows.size(), expected.flags.size()) << word;
            for (std::size_t f = 0; f < rows.size(); ++f) {
                EXPECT_EQ(rows[f].first, expected.flags[f].name);
                EXPECT_EQ(rows[f].second,
                          td((bits & expected.flags[f].value) == expected.flags[f].value ? "Yes" : "No"))
                    << word << " " << rows[f].first;
            }
        }
    }
}

// d3d8.dll disabled: the program still starts (the library is opened at run time), says that
// there is no Direct3D object, and ends with -1 as a Windows process sees it (255 for Linux).
TEST_F(WineReportTest, WithoutD3d8TheProgramReportsNoDirect3DObject)
{
    const std::string message = "Error creating Direct3D8 object. You need to have DirectX 8 installed!\r\n\r\n";
    const std::map<std::string, std::string> noD3d8{{"WINEDLLOVERRIDES", "d3d8="}};

    // No earlier report: its deletion fails too, which error.txt says last, without a line end.
    const Finished direct = runWindows({sheetProgram}, noD3d8);
    EXPECT_EQ(direct.status, 255);
    EXPECT_EQ(direct.output, "AdapterSheet 1.0\r\n\r\n" + message);
    EXPECT_EQ(vexil::testing::readFile(folder_.path() / "error.txt"), message + "Error deleting DeviceCaps.html");
    EXPECT_FALSE(fs::exists(folder_.path() / "DeviceCaps.html"));

    // An earlier run's report is deleted; the exit code as the Windows parent process reads it.
    vexil::testing::writeFile(folder_.path() / "DeviceCaps.html", "<html>\r\n");
    const Finished parent = runWindows({probeProgram, "run", windowsPath(sheetProgram)}, noD3d8);
    EXPECT_EQ(parent.status, 0);
    EXPECT_TRUE(parent.output.ends_with(message + "exit code -1\r\n")) << parent.output;
    EXPECT_EQ(vexil::testing::readFile(folder_.path() / "error.txt"), message);
    EXPECT_FALSE(fs::exists(folder_.path() / "DeviceCaps.html"));
}

std::string withCrLf(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

// The options and exit codes of the Linux program; the console's line breaks are CR LF, a
// document on standard output is the same bytes as the file.
TEST_F(WineReportTest, TheOptionsAreTheLinuxProgramsOptions)
{
    const std::string banner = "AdapterSheet 1.0\r\n\r\n";
    const Finished help = runWindows({sheetProgram, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output, withCrLf(helpText(ExitCodeForm::windowsCode)));
    EXPECT_NE(help.output.find("\r\n  -4  the report could not be written\r\n"), std::string::npos) << help.output;
    const Finished version = runWindows({sheetProgram, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "AdapterSheet " VEXIL_VERSION_STRING "\r\n");
    const Finished bad = runWindows({sheetProgram, "--jsn"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.output, "");
    EXPECT_EQ(bad.errors, "AdapterSheet: Unknown option 'jsn'.\r\nTry 'AdapterSheet --help'.\r\n");
    EXPECT_EQ(folderContent(), std::vector<std::string>{}) << "--help, --version and a bad option write nothing";

    // A folder of its own, in the Windows way of writing it, and a name beyond the code page.
    fs::create_directory(folder_.path() / "ro");
    const Finished elsewhere = runWindows({sheetProgram, "--output", "ro\\x.html"});
    EXPECT_EQ(elsewhere.status, 0);
    EXPECT_EQ(elsewhere.output, banner + "ro\\x.html has been created.\r\n\r\n");
    const std::string report = vexil::testing::readFile(folder_.path() / "ro/x.html");
    EXPECT_TRUE(report.starts_with("<html>\r\n<head>\r\n")) << report.substr(0, 40);
    const std::string unicodeName = "R\xC3\xA9sultat \xCE\xB1\xE2\x82\xAC.html";
    const Finished unicode = runWindows({sheetProgram, "--output", unicodeName});
    EXPECT_EQ(unicode.status, 0);
    EXPECT_EQ(vexil::testing::readFile(folder_.path() / unicodeName), report);

    const Finished toStandardOutput = runWindows({sheetProgram, "--output", "-"});
    EXPECT_EQ(toStandardOutput.status, 0);
    EXPECT_EQ(toStandardOutput.output, report) << "the report's own CR LF, nothing added";
    EXPECT_EQ(toStandardOutput.errors, banner);

    const Finished json = runWindows({sheetProgram, "--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.errors, banner);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.output), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(document["format"].toString(), "vexil-adapters/1");
    EXPECT_EQ(document["version"].toString(), VEXIL_VERSION_STRING);
    EXPECT_FALSE(document["adapters"].toArray().isEmpty());
    EXPECT_EQ(folderContent(), (std::vector<std::string>{unicodeName, "ro", "ro/x.html"}));

    // A part file that a killed run left beside it stays, and does not stop the next run.
    vexil::testing::writeFile(folder_.path() / "ro/x.html.part", "left by a killed run");
    const Finished again = runWindows({sheetProgram, "--output", "ro\\x.html"});
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(vexil::testing::readFile(folder_.path() / "ro/x.html"), report);
    EXPECT_EQ(vexil::testing::readFile(folder_.path() / "ro/x.html.part"), "left by a killed run");
    fs::remove(folder_.path() / "ro/x.html.part");

    // The error file goes beside the file named with a backslash.
    const Finished failed = runWindows({sheetProgram, "--output", "ro\\x.html"}, {{"WINEDLLOVERRIDES", "d3d8="}});
    EXPECT_EQ(failed.status, 255);
    EXPECT_TRUE(vexil::testing::readFile(folder_.path() / "ro/error.txt").starts_with("Error creating Direct3D8"));
    EXPECT_FALSE(fs::exists(folder_.path() / "error.txt"));
}

// What `make windows` ships: no debug sections, and the version and manifest Windows reads.
TEST_F(WineReportTest, BothProgramsAreStrippedWithTheirVersionAndManifest)
{
    for (const std::string& program : {sheetProgram, sheetProgram32}) {
        SCOPED_TRACE(program);
        if (!fs::exists(program)) {
            ADD_FAILURE() << "not built";
            continue;
        }
        const bool is32 = program == sheetProgram32;
        const std::string objdump = onPath(is32 ? "i686-w64-mingw32-objdump" : "x86_64-w64-mingw32-objdump");
        if (!objdump.empty()) {
            const Finished sections = run({objdump, "-h", program}, folder_.path(), {});
            EXPECT_EQ(sections.status, 0);
            EXPECT_NE(sections.output.find(" .rsrc "), std::string::npos) << sections.output;
            EXPECT_EQ(sections.output.find(".debug"), std::string::npos) << sections.output;
        }
        const Finished resources = runWindows({probeProgram, "resources", windowsPath(program)});
        EXPECT_EQ(resources.status, 0) << resources.output;
        for (const std::string line :
             {"FileVersion " VEXIL_VERSION_STRING, "ProductName Vexil tool set", "ProductVersion " VEXIL_VERSION_STRING,
              "FileVersionText " VEXIL_VERSION_STRING,
              "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>", ">UTF-8</activeCodePage>"})
            EXPECT_NE(resources.output.find(line), std::string::npos) << line << " in:\n" << resources.output;
    }
}

// The program the tool was made for, where Wine runs 32-bit programs (Debian's wine32 on a machine
// with the i386 architecture added): the same report, document and failure as the 64-bit one.
TEST_F(WineReportTest, The32BitProgramDoesAsThe64BitOne)
{
    const Finished probe = runWindows({probeProgram32});
    if (probe.status != 0 && probe.output.empty())
        GTEST_SKIP() << "this Wine runs no 32-bit programs (Debian's wine32, with the i386 architecture added)";
    if (probe.output.starts_with("no Direct3D object"))
        GTEST_SKIP() << "the 32-bit Wine has no Direct3D 8 here (its OpenGL driver: libgl1-mesa-dri:i386)";
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--output", "caps.html"},
                                                    std::vector<std::string>{"--json", "--output", "caps.json"}}) {
        SCOPED_TRACE(options[0]);
        std::vector<std::string> arguments64{sheetProgram}, arguments32{sheetProgram32};
        arguments64.insert(arguments64.end(), options.begin(), options.end());
        arguments32.insert(arguments32.end(), options.begin(), options.end());
        ASSERT_EQ(runWindows(arguments64).status, 0);
        const std::string document64 = vexil::testing::readFile(folder_.path() / options.back());
        const Finished run32 = runWindows(arguments32);
        EXPECT_EQ(run32.status, 0);
        EXPECT_EQ(run32.output, "AdapterSheet 1.0\r\n\r\n" + options.back() + " has been created.\r\n\r\n");
        EXPECT_EQ(vexil::testing::readFile(folder_.path() / options.back()), document64);
    }
    const Finished noD3d8 = runWindows({sheetProgram32}, {{"WINEDLLOVERRIDES", "d3d8="}});
    EXPECT_EQ(noD3d8.status, 255);
    EXPECT_TRUE(vexil::testing::readFile(folder_.path() / "error.txt").starts_with("Error creating Direct3D8 object."));
}

}  // namespace
}  // namespace vexil::adaptersheet
