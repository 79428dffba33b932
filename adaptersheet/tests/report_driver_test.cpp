/*
 * Runs the report driver inside the test process, against the software Direct3D or a fake, and
 * checks the exit code, the console text and the files left in the working folder. A test
 * describes its adapters in a FakeAdapters, builds a FakeDirect3D from it and hands its api to
 * run(), which keeps the console text for the checks that follow. The beforeCaps hook lets a test
 * look at the report, or remove it, in the middle of a run. The expected failure codes are -1 for
 * no Direct3D object, -2 for caps, -3 for the identity and -4 for a report that cannot be written.
 */
#include "report_test_support.h"

#include "report_driver.h"
#include "report_writer.h"

#include <cstdio>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vexil::adaptersheet {
namespace {

using testing::FakeAdapters;
using testing::FakeDirect3D;
using testing::banner;
using testing::created;
using testing::noObject;
using testing::noIdentifier;
using testing::noCaps;
using testing::notWritten;
using testing::deletionFailed;

// Turns a console message into the form the error file holds, where lines end in CR LF.
std::string crlf(std::string text)
{
    // After the insertion the LF stands at `at` + 1, so the step of 2 moves past the pair. "a\nb"
    // is found at 1, becomes "a\r\nb", and the search goes on at 3; a step of 1 would find the
    // same LF forever.
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
        text.insert(at, 1, '\r');
    return text;
}

// Six frame lines and 1053 per adapter: the software adapter and one per Vulkan device here.
std::size_t machineReportLines()
{
    const auto d3d = d3d::ComPtr<IDirect3D8>::adopt(Direct3DCreate8(120));
    // Without an object the count is 0 and only the frame's 6 lines are expected; one adapter
    // gives 1059.
    return 6u + 1053u * (d3d ? d3d->GetAdapterCount() : 0u);
}

// `console` holds the output of the latest run only, since each run() replaces it.
class ReportDriverTest : public testing::ReportFolderTest {
protected:
    int run(d3d::Direct3DApi& direct3d = d3d::softwareDirect3D())
    {
        std::ostringstream out;
        const int code = runAdapterSheet(out, direct3d);
        console = out.str();
        return code;
    }
    std::string console;
};

// The values checked are those of the first adapter, the software one; the line count allows for
// whatever further adapters the machine has.
TEST_F(ReportDriverTest, SoftwareAdapterGivesTheWholeReportAndFourConsoleLines)
{
    vexil::testing::writeFile(errorFileName, "left by an earlier run\r\n");
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(console, banner + created);

    const auto report = testing::parseReport(testing::reportLines());
    EXPECT_EQ(testing::reportLines().size(), machineReportLines());
    EXPECT_EQ(testing::valueCell(report, "Description"), "<td>Vexil tool set software rasterizer</td>");
    EXPECT_EQ(testing::valueCell(report, "DeviceType"), "<td>D3DDEVTYPE_HAL</td>");
    EXPECT_EQ(testing::valueCell(report, "MaxTextureWidth"), "<td>65536</td>");
    EXPECT_EQ(vexil::testing::readFile(errorFileName), "left by an earlier run\r\n")
        << "a success leaves error.txt alone";
}

TEST_F(ReportDriverTest, AdaptersAreQueriedWithSdk120AndWrittenInOrder)
{
    // No adapters is a success too: the report is then just its head and footer.
    for (UINT count : {0u, 2u}) {
        FakeAdapters adapters;
        adapters.count = count;
        FakeDirect3D fake(adapters);
        ASSERT_EQ(run(fake.api()), 0);
        EXPECT_EQ(fake.askedSdk(), 120u);
        EXPECT_EQ(console, banner + created);
        const auto lines = testing::reportLines();
        // Two adapters give 6 + 2 × 1053 = 2112 lines.
        EXPECT_EQ(lines.size(), count == 0 ? 6u : 2112u);
        std::vector<std::string> ordinals;
        for (const auto& row : testing::parseReport(lines).values)
            if (row.name == "AdapterOrdinal")
                ordinals.push_back(row.cell);
        const std::vector<std::string> expected = count == 0 ? std::vector<std::string>{}
                                                             : std::vector<std::string>{"<td>0</td>", "<td>1</td>"};
        EXPECT_EQ(ordinals, expected);
    }
}

// The message goes to both the console and the error file, but a failed deletion is reported in
// the error file alone.
TEST_F(ReportDriverTest, FailuresLeaveTheirMessageNoReportAndTheirExitCode)
{
    struct Case {
        const char* what;
        std::optional<FakeAdapters> adapters;
        bool earlierReport;
        int code;
        std::string message;
        bool deletionFails;
    };
    // S_FALSE is a success code to the SUCCEEDED macro, yet the driver must treat it as a failed
    // query. This case and the matching caps case would break if the driver tested with that
    // macro.
    FakeAdapters identifierSuccessCode;
    identifierSuccessCode.identifierFailsAt = 0;
    identifierSuccessCode.identifierResult = S_FALSE;
    FakeAdapters secondIdentifierFails;
    secondIdentifierFails.count = 2;
    secondIdentifierFails.identifierFailsAt = 1;
    FakeAdapters secondCapsFail;
    secondCapsFail.count = 2;
    secondCapsFail.capsFailsAt = 1;
    FakeAdapters capsSuccessCode;
    capsSuccessCode.capsFailsAt = 0;
    capsSuccessCode.capsResult = S_FALSE;

    // Only the first case expects the deletion to fail: the object is missing before a report is
    // begun, so there is nothing to delete. In the second case the report of an earlier run is
    // there and is deleted.
    const Case cases[] = {
        {"no object, no earlier report", std::nullopt, false, -1, noObject, true},
        {"no object, an earlier report", std::nullopt, true, -1, noObject, false},
        {"identity query answers S_FALSE", identifierSuccessCode, false, -3, noIdentifier, false},
        {"second identity query fails", secondIdentifierFails, true, -3, noIdentifier, false},
        {"second caps query fails", secondCapsFail, false, -2, noCaps, false},
        {"caps query answers S_FALSE", capsSuccessCode, false, -2, noCaps, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are cleared so that nothing from the previous case can be mistaken for this
        // one's result.
        std::filesystem::remove(reportFileName);
        std::filesystem::remove(errorFileName);
        if (c.earlierReport)
            vexil::testing::writeFile(reportFileName, "<html>\r\n");
        FakeDirect3D fake(c.adapters);

        EXPECT_EQ(run(fake.api()), c.code);
        EXPECT_EQ(console, banner + c.message);
        EXPECT_EQ(vexil::testing::readFile(errorFileName), crlf(c.message) + (c.deletionFails ? deletionFailed : ""));
        EXPECT_FALSE(std::filesystem::exists(reportFileName));
    }
}

TEST_F(ReportDriverTest, BothQueriesOfAnAdapterSucceedBeforeItsLinesAreWritten)
{
    std::size_t linesAtSecondCapsQuery = 0;
    FakeAdapters adapters;
    adapters.count = 2;
    adapters.capsFailsAt = 1;
    // The hook must be set before the fake is built, because the fake takes its own copy of
    // `adapters`. It runs as the second adapter's caps are queried, when a premature write of that
    // adapter's identity table would already show in the file.
    adapters.beforeCaps = [&](UINT ordinal) {
        if (ordinal == 1)
            linesAtSecondCapsQuery = testing::reportLines().size();
    };
    FakeDirect3D fake(adapters);
    EXPECT_EQ(run(fake.api()), -2);
    // The head and the first adapter's two tables, nothing of the second.
    EXPECT_EQ(linesAtSecondCapsQuery, 4u + 46u + 1007u);
    EXPECT_FALSE(std::filesystem::exists(reportFileName)) << "the first adapter's tables are discarded too";
}

TEST_F(ReportDriverTest, AReportThatCannotBeCreatedFailsWithMinusFour)
{
    // A directory under the report's name makes opening it for writing fail. It also defeats the
    // deletion afterwards, hence the extra line in the error file.
    std::filesystem::create_directory(reportFileName);
    EXPECT_EQ(run(), -4);
    EXPECT_EQ(console, banner + notWritten);
    EXPECT_EQ(vexil::testing::readFile(errorFileName), crlf(notWritten) + deletionFailed);
    EXPECT_TRUE(std::filesystem::is_directory(reportFileName)) << "a folder is never deleted";
}

TEST_F(ReportDriverTest, AReportLostDuringTheRunFailsWithMinusFour)
{
    FakeAdapters adapters;
    // The head is already written at this point. As the writer reopens the file for each line, the
    // next append notices the loss, and it must fail rather than create the file anew.
    adapters.beforeCaps = [](UINT) { std::filesystem::remove(reportFileName); };
    FakeDirect3D fake(adapters);
    EXPECT_EQ(run(fake.api()), -4);
    EXPECT_EQ(console, banner + notWritten);
    EXPECT_EQ(vexil::testing::readFile(errorFileName), crlf(notWritten) + deletionFailed);
    EXPECT_FALSE(std::filesystem::exists(reportFileName)) << "appending never creates a report without its head";
}

// The error file cannot be created either, so the console is the only place where the message can
// be checked.
TEST_F(ReportDriverTest, AFolderThatCannotBeWrittenFailsCleanly)
{
    // The working folder itself is gone: nothing can be created in it.
    std::filesystem::remove(folder());
    FakeAdapters adapters;
    FakeDirect3D fake(adapters);
    EXPECT_EQ(run(fake.api()), -4);
    EXPECT_EQ(console, banner + notWritten);
    // The Direct3D object is created before the report is attempted, so the failed run still has
    // one to release.
    EXPECT_EQ(fake.created(), 1);
}

// The caps failure keeps its own exit code, -2; losing the error file must not replace it.
TEST_F(ReportDriverTest, AnErrorFileThatCannotBeWrittenDoesNotStopTheCleanUp)
{
    std::filesystem::create_directory(errorFileName);
    FakeAdapters adapters;
    adapters.capsFailsAt = 0;
    FakeDirect3D fake(adapters);
    EXPECT_EQ(run(fake.api()), -2);
    EXPECT_EQ(console, banner + noCaps);
    EXPECT_FALSE(std::filesystem::exists(reportFileName)) << "the report is still deleted";
    EXPECT_TRUE(std::filesystem::is_directory(errorFileName));
    // The fixture checks that the Direct3D object was released.
}

}  // namespace
}  // namespace vexil::adaptersheet
