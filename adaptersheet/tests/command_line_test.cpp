// The program's --output and --json: the real binary, and the driver with a fake Direct3D for the
// failures a machine does not show.

#include "report_test_support.h"

#include "report_driver.h"
#include "report_fields.h"
#include "report_json.h"
#include "report_writer.h"
#include "standard_output.h"

#include <vexil/testing/program_run.h>
#include <vexil/testing/temp_dir.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vexil::adaptersheet {
namespace {

namespace fs = std::filesystem;
using testing::banner;
using testing::FakeAdapters;
using testing::FakeDirect3D;
using vexil::testing::ProgramRun;
using vexil::testing::readFile;
using vexil::testing::writeFile;

// The test and the program it starts both work in the fixture's folder, so a relative name means
// the same file to both.
class CommandLineTest : public testing::ReportFolderTest {
protected:
    ProgramRun program(std::vector<std::string> arguments)
    {
        return vexil::testing::runProgram(ADAPTERSHEET_PROGRAM, arguments, folder());
    }

    // Folders are listed as well as the files in them, by paths relative to the test's folder. The
    // names are sorted because directory iteration has no fixed order. An empty result shows that
    // a run left nothing at all, neither a report nor a temporary or error file.
    std::vector<std::string> folderContent() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder()))
            names.push_back(fs::relative(entry.path(), folder()).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CommandLineTest, OutputWritesTheSameReportWhereItSaysOrOnlyToStandardOutput)
{
    // The run without arguments gives the reference text; the two later runs must produce the same
    // bytes.
    const ProgramRun plain = program({});
    ASSERT_EQ(plain.code, 0) << plain.err;
    const std::string report = readFile(reportFileName);
    ASSERT_FALSE(report.empty());
    // Removed so that the listings below show only what the later runs made.
    fs::remove(reportFileName);

    fs::create_directory("reports");
    const ProgramRun toFile = program({"--output", "reports/caps.html"});
    EXPECT_EQ(toFile.code, 0);
    EXPECT_EQ(toFile.out, banner + "reports/caps.html has been created.\n\n");
    EXPECT_EQ(toFile.err, "");
    EXPECT_EQ(readFile("reports/caps.html"), report);
    EXPECT_EQ(folderContent(), (std::vector<std::string>{"reports", "reports/caps.html"}));
    fs::remove_all("reports");

    // With the document on standard output the banner moves to standard error, and the "has been
    // created" line is not printed.
    const ProgramRun toStandardOutput = program({"--output", "-"});
    EXPECT_EQ(toStandardOutput.code, 0);
    EXPECT_EQ(toStandardOutput.out, report) << "the HTML and nothing else";
    EXPECT_EQ(toStandardOutput.err, banner);
    EXPECT_EQ(folderContent(), std::vector<std::string>{});
}

// The number as the report's cell shows it.
std::string shown(const QJsonValue& value, bool real)
{
    if (value.isString())
        return value.toString().toStdString();
    // Room enough for the largest float, which has 39 digits before the point; snprintf would cut
    // a longer number short.
    char text[64];
    // JSON does not tell 1 from 1.0, so the caller says which form the cell has: 1 becomes "1.00"
    // or "1".
    if (real)
        std::snprintf(text, sizeof text, "%.2f", value.toDouble());
    else
        std::snprintf(text, sizeof text, "%.0f", value.toDouble());
    return text;
}

// "6d657361-3232-2e33-2e36-000000000000" as the report's cell writes the GUID:
// "{1835365217-12850-11827-3329848974487060480}"; "" when it is not in the 8-4-4-4-12 form.
std::string uuidAsReportCell(const std::string& uuid)
{
    static const std::regex form("([0-9a-f]{8})-([0-9a-f]{4})-([0-9a-f]{4})-([0-9a-f]{4})-([0-9a-f]{12})");
    std::smatch part;
    if (!std::regex_match(uuid, part, form))
        return "";
    const auto number = [&](int i) { return std::stoull(part[i].str(), nullptr, 16); };
    // The shift binds tighter than the |, so the fourth group fills the top 16 bits and the fifth
    // the lower 48: 2e36 with a fifth group of zeros gives 3329848974487060480. The numbers are
    // unsigned, so a fourth group of 8000 or more does not turn negative.
    return "{" + std::to_string(number(1)) + "-" + std::to_string(number(2)) + "-" + std::to_string(number(3)) + "-" +
           std::to_string(number(4) << 48 | number(5)) + "}";
}

TEST_F(CommandLineTest, JsonHoldsTheRecordsOfTheHtmlReportFieldByField)
{
    ASSERT_EQ(program({}).code, 0);
    const testing::ParsedReport html = testing::parseReport(testing::reportLines());
    fs::remove(reportFileName);

    const ProgramRun json = program({"--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(json.err, banner);
    EXPECT_EQ(folderContent(), std::vector<std::string>{}) << "the document went to standard output";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(document["format"].toString(), "vexil-adapters/1");
    EXPECT_EQ(document["program"].toString(), "AdapterSheet");
    const QJsonArray adapters = document["adapters"].toArray();
    ASSERT_GT(adapters.size(), 0);

    // The value rows of the HTML, adapter by adapter: the identity table, then the capability
    // table's rows above its flag sections; then each adapter's flag sections.
    const std::size_t identityRows = identityFields({}).size(), capabilityRows = capabilityFields({}).size();
    // The HTML rows lie in one flat list. The counts are asserted first because `row` runs on from
    // table to table and adapter to adapter without a reset, and indexes the list without a bounds
    // check.
    ASSERT_EQ(html.values.size(), adapters.size() * (identityRows + capabilityRows));
    // A remainder would make the division below drop sections; each adapter must have the same
    // number.
    ASSERT_EQ(html.sections.size() % adapters.size(), 0u);
    const std::size_t sectionsPerAdapter = html.sections.size() / adapters.size();
    std::size_t row = 0, section = 0;
    for (const QJsonValue& adapterValue : adapters) {
        const QJsonObject adapter = adapterValue.toObject();
        for (const auto& [table, count] :
             {std::pair{"identity", identityRows}, std::pair{"capabilities", capabilityRows}}) {
            const QJsonObject fields = adapter[table].toObject();
            // The identity adds the driver version's parts and the identifier as a UUID.
            EXPECT_EQ(std::size_t(fields.size()), count + (table == std::string("identity") ? 2 : 0)) << table;
            for (std::size_t i = 0; i < count; ++i, ++row) {
                const testing::Row& cell = html.values[row];
                SCOPED_TRACE(cell.name);
                ASSERT_TRUE(fields.contains(QString::fromStdString(cell.name)));
                // A text with a dot in it, such as a file name, also counts as real here; that
                // does no harm, as shown() returns strings before it looks at the flag.
                const bool real = cell.cell.find('.') != std::string::npos;
                EXPECT_EQ("<td>" + shown(fields[QString::fromStdString(cell.name)], real) + "</td>", cell.cell);
            }
        }
        const QJsonObject identity = adapter["identity"].toObject();
        QStringList parts;
        for (const QJsonValue& part : identity["DriverVersionParts"].toArray()) {
            EXPECT_TRUE(part.isDouble());
            EXPECT_LE(part.toDouble(), 0xFFFF);
            parts << QString::number(part.toInteger());
        }
        EXPECT_EQ(parts.size(), 4);
        EXPECT_EQ(parts.join('.'), identity["DriverVersion"].toString());
        EXPECT_EQ(uuidAsReportCell(identity["DeviceIdentifierUuid"].toString().toStdString()),
                  identity["DeviceIdentifier"].toString().toStdString());

        const QJsonArray words = adapter["capabilityWords"].toArray();
        // Asserted for every adapter, because `section` also runs on through one flat list and
        // must stay within it.
        ASSERT_EQ(std::size_t(words.size()), sectionsPerAdapter);
        for (const QJsonValue& wordValue : words) {
            const testing::Section& flags = html.sections[section++];
            EXPECT_EQ(wordValue["name"].toString().toStdString(), flags.name);
            // `set` is collected from the rows that say Yes in the HTML, `listed` from the JSON
            // array. Comparing them as vectors checks the order as well as the names.
            std::vector<std::string> set, listed;
            const QJsonObject every = wordValue["flagsSet"].toObject();
            // The same number of entries, together with the lookup of each HTML name below, shows
            // that the object has no flag the report lacks.
            EXPECT_EQ(std::size_t(every.size()), flags.rows.size()) << flags.name << ": every named flag";
            for (const testing::Row& flag : flags.rows) {
                if (flag.cell == "<td>Yes</td>")
                    set.push_back(flag.name);
                const QJsonValue state = every[QString::fromStdString(flag.name)];
                // An undefined value also gives false from toBool(), so without this check a
                // missing flag would pass for one that is not set.
                EXPECT_TRUE(state.isBool()) << flag.name;
                EXPECT_EQ(state.toBool(), flag.cell == "<td>Yes</td>") << flags.name << " " << flag.name;
            }
            for (const QJsonValue& name : wordValue["flags"].toArray())
                listed.push_back(name.toString().toStdString());
            EXPECT_EQ(listed, set) << flags.name << ": the flags set, in the report's order";
        }
    }
}

TEST_F(CommandLineTest, AJsonFileIsWrittenWholeAndAFailedRunLeavesTheOldOneWithTheErrorBesideIt)
{
    fs::create_directory("out");
    const ProgramRun written = program({"--json", "--output", "out/caps.json"});
    EXPECT_EQ(written.code, 0);
    EXPECT_EQ(written.out, banner + "out/caps.json has been created.\n\n");
    const std::string text = readFile("out/caps.json");
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(text))["program"].toString(), "AdapterSheet");

    // From here the driver runs inside the test process, with two fake adapters and a failure in
    // reading the capabilities.
    FakeAdapters capsFail;
    capsFail.count = 2;
    capsFail.capsFailsAt = 1;
    FakeDirect3D fake(capsFail);
    std::ostringstream console;
    // The braces give only the output name and the JSON function; unlike the HTML test below, this
    // one leaves chosenOutput alone, and the old document must survive all the same.
    EXPECT_EQ(runAdapterSheet(console, fake.api(), {"out/caps.json", reportJson}), exitCapsFailed);
    EXPECT_EQ(console.str(), banner + testing::noCaps);
    EXPECT_EQ(readFile("out/caps.json"), text) << "nothing of the failed run reached it";
    // The error file goes to the folder of the output, "out", and the working folder gets none.
    EXPECT_EQ(readFile("out/error.txt"), "Error retrieving caps form D3DCAPS8 using D3DDEVTYPE_HAL\r\n\r\n");
    EXPECT_FALSE(fs::exists(errorFileName));
}

// A file the user named is written whole, HTML as JSON: a failed run leaves the old one as it was,
// with the error file beside it. Only the report's own file is written line by line.
TEST_F(CommandLineTest, AnHtmlReportTheUserNamedIsWrittenWholeAndAFailedRunLeavesTheOldOne)
{
    fs::create_directory("out");
    writeFile("out/caps.html", "an earlier report");
    FakeAdapters capsFail;
    capsFail.count = 2;
    capsFail.capsFailsAt = 1;
    FakeDirect3D fake(capsFail);
    std::ostringstream console;
    ReportRequest request{"out/caps.html"};
    // readCommandLine sets this for --output; a request built by hand has to set it itself to
    // count as a name the user chose.
    request.chosenOutput = true;
    EXPECT_EQ(runAdapterSheet(console, fake.api(), request), exitCapsFailed);
    EXPECT_EQ(console.str(), banner + testing::noCaps);
    EXPECT_EQ(readFile("out/caps.html"), "an earlier report");
    EXPECT_EQ(readFile("out/error.txt"), "Error retrieving caps form D3DCAPS8 using D3DDEVTYPE_HAL\r\n\r\n");

    // The real program now writes over the same name, to show that the old text is replaced when a
    // run succeeds.
    const ProgramRun run = program({"--output", "out/caps.html"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(readFile("out/caps.html").starts_with("<html>\r\n"));
    // The error.txt is the one from the failed run above: a run that succeeds does not remove it.
    EXPECT_EQ(folderContent(), (std::vector<std::string>{"out", "out/caps.html", "out/error.txt"}))
        << "no temporary file left behind";
}

// A name that is not UTF-8 is written and reported with the bytes it was given.
TEST_F(CommandLineTest, AFileNameIsWrittenAndReportedByteForByte)
{
    // The byte E9 opens a three-byte sequence in UTF-8 and 't' cannot continue it, so the name is
    // not valid UTF-8. Neither 't' nor '.' is a hex digit, so each escape ends after two digits.
    const std::string name = "\xe9t\xe9.json";
    const ProgramRun run = program({"--json", "--output", name});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, banner + name + " has been created.\n\n");
    EXPECT_EQ(folderContent(), std::vector<std::string>{name});
}

// Standard output by any of its names is standard output: the document alone goes there, the
// messages go to standard error, and no file is made.
TEST_F(CommandLineTest, EveryNameOfStandardOutputIsStandardOutput)
{
    // These two runs give the reference documents, one HTML and one JSON, for every name tried
    // below.
    const ProgramRun html = program({"--output", "-"});
    const ProgramRun json = program({"--json"});
    ASSERT_EQ(html.code, 0);
    ASSERT_EQ(json.code, 0);
    // The program resolves these names itself, so each one leads to its own descriptor 1, not to
    // that of the test.
    for (const char* name : {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1"}) {
        SCOPED_TRACE(name);
        const ProgramRun toHtml = program({"--output", name});
        EXPECT_EQ(toHtml.code, 0);
        EXPECT_EQ(toHtml.out, html.out);
        EXPECT_EQ(toHtml.err, banner);
        const ProgramRun toJson = program({"--json", "--output", name});
        EXPECT_EQ(toJson.code, 0);
        EXPECT_EQ(toJson.out, json.out);
        EXPECT_EQ(toJson.err, banner);
        EXPECT_EQ(folderContent(), std::vector<std::string>{});
    }
}

// The file that standard output was sent to, by its own name; another file is not.
TEST_F(CommandLineTest, TheFileStandardOutputGoesToIsKnownByItsName)
{
    writeFile("shell.out", "");
    writeFile("other.out", "");
    fs::create_symlink("shell.out", "link.out");
    // Text still in the buffer would otherwise be written to shell.out once descriptor 1 points
    // there.
    std::fflush(stdout);
    // The copy keeps the test's real standard output, which is put back after the four calls.
    const int saved = ::dup(STDOUT_FILENO);
    const int redirected = ::open("shell.out", O_WRONLY);
    ASSERT_GE(redirected, 0);
    ASSERT_EQ(::dup2(redirected, STDOUT_FILENO), STDOUT_FILENO);
    // The answers are kept in variables and checked only after standard output is restored, so
    // that a failure message reaches the real output and no check can leave the test while it is
    // redirected.
    const bool shell = namesStandardOutput("shell.out");
    const bool link = namesStandardOutput("link.out");
    const bool other = namesStandardOutput("other.out");
    const bool missing = namesStandardOutput("missing.out");
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(redirected);
    EXPECT_TRUE(shell);
    // stat() follows the link to shell.out and so finds the same device and inode. other.out is
    // just as empty but has an inode of its own, and for missing.out stat() fails, which counts as
    // no.
    EXPECT_TRUE(link);
    EXPECT_FALSE(other);
    EXPECT_FALSE(missing);
}

TEST_F(CommandLineTest, BadArgumentsAreRefusedAndWriteNothing)
{
    // The cases take different ways out of readCommandLine. "--output" alone has no next argument
    // to take, and "--json=yes" is split into a name and a value that the option does not accept.
    // "--output" with an empty value passes the loop and is refused only after it.
    const struct {
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {{"--output"}, "AdapterSheet: Missing value after '--output'."},
        {{"--output", ""}, "AdapterSheet: Bad value '' for --output: give a file name, or - for standard output."},
        {{"report.html"}, "AdapterSheet: Unexpected argument 'report.html'."},
        {{"--json=yes"}, "AdapterSheet: Unexpected value after '--json'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0]);
        const ProgramRun run = program(c.arguments);
        // The number is written out because callers of the program see it, so a change of
        // badArgumentsExitCode shows up here.
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string(c.line) + "\nTry 'AdapterSheet --help'.\n");
        EXPECT_EQ(folderContent(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace vexil::adaptersheet
