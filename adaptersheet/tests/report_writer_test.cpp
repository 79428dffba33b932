/*
 * Checks the HTML report on disk: its exact bytes and lines, how each kind of value is rendered,
 * which bit each flag row reads, and what happens when the file cannot be opened. Most tests fill
 * an identifier and a caps record, write a whole report through the fixture, then read the file
 * back as lines or as parsed rows and sections. The writer calls share one file in the current
 * folder, so StartReport must come first, the adapter tables next and FinishReport last. The
 * footer test works on a string alone and needs no folder.
 */
#include "report_test_support.h"

#include "report_writer.h"
#include <vexil_version.h>

#include <cstring>
#include <functional>

namespace vexil::adaptersheet {
namespace {

using testing::ParsedReport;
using testing::reportLines;

// Wraps the start, tables, finish and read-back sequence so that a test only supplies records.
// Each call starts the report again, so one test can write several reports in turn and see only
// the latest. Inside this namespace, testing:: means the support header's namespace, which is why
// the general helpers are spelled vexil::testing:: in full.
class ReportWriterTest : public testing::ReportFolderTest {
protected:
    // A whole report with one table pair per record pair.
    static std::vector<std::string>
    writeReport(const std::vector<std::pair<D3DADAPTER_IDENTIFIER8, D3DCAPS8>>& adapters)
    {
        // The checks here are EXPECT because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_EQ(StartReport(), ReportStart::started);
        // An empty list is allowed and gives a report with only the head, the footer and the end.
        for (const auto& [identifier, caps] : adapters)
            EXPECT_TRUE(WriteAdapterTables(identifier, caps));
        EXPECT_TRUE(FinishReport());
        return reportLines();
    }
    // With a single adapter each value row name occurs once, so looking a row up by name is
    // unambiguous.
    static ParsedReport writeOne(const D3DADAPTER_IDENTIFIER8& identifier, const D3DCAPS8& caps)
    {
        return testing::parseReport(writeReport({{identifier, caps}}));
    }
};

// These are the four lines before the first table; the offset 4 used in the line checks comes from
// here.
const std::string headLines = "<html>\r\n<head>\r\n<title>DeviceCaps</title>\r\n</head>\r\n";

TEST_F(ReportWriterTest, EmptyDocumentIsHeadFooterAndEnd)
{
    ASSERT_EQ(StartReport(), ReportStart::started);
    ASSERT_TRUE(FinishReport());
    // The raw bytes are compared instead of split lines, so a wrong or missing CR LF fails here,
    // the last one included.
    EXPECT_EQ(vexil::testing::readFile(reportFileName), headLines + footerLine(VEXIL_HOME_PAGE) + "\r\n</html>\r\n");
}

// Fixes the size of every part: six lines are the four head lines, the footer and the closing tag,
// and an adapter adds 1053, of which 46 are the identity table and 1007 the capability table. One
// adapter gives 6 + 1053 = 1059 and two give 6 + 2106 = 2112. Adding a row to either table changes
// these numbers, and the Vulkan tests use them too.
TEST_F(ReportWriterTest, LineCountsGrowBy1053PerAdapter)
{
    const auto adapter = std::pair{testing::sampleIdentifier(), testing::sampleCaps()};
    EXPECT_EQ(writeReport({}).size(), 6u);
    EXPECT_EQ(writeReport({adapter}).size(), 1059u);
    // This replaces the one-adapter report above instead of adding to it; otherwise the count
    // would be larger than 2112.
    const auto lines = writeReport({adapter, adapter});
    ASSERT_EQ(lines.size(), 2112u);
    EXPECT_EQ(lines.back(), "</html>");
    // The footer stands once, after the last adapter's tables, and not after each adapter.
    EXPECT_EQ(lines[lines.size() - 2], footerLine(VEXIL_HOME_PAGE));
}

TEST_F(ReportWriterTest, IdentityTableLineByLine)
{
    D3DADAPTER_IDENTIFIER8 id{};
    std::strcpy(id.Driver, "display.drv");
    // The percent sequences must come out unchanged, which fails if the description is ever used
    // as a printf format instead of as an argument.
    std::strcpy(id.Description, "Test Adapter 100% %s %n %08x");
    // Each half of the version holds two 16-bit parts, upper one first: 6 and 13 here and 10 and
    // 6467 in the low half are shown as 6.13.10.6467.
    id.DriverVersion.HighPart = 6 << 16 | 13;
    id.DriverVersion.LowPart = 10 << 16 | 6467;
    id.VendorId = 0x10DE;
    id.DeviceId = 0x0110;
    id.SubSysId = 0x12345678;
    id.Revision = 0xA1;
    // The report shows the GUID in decimal. The first three fields become one number each and the
    // eight bytes of Data4 together become the fourth, so A3 5C 2C 63 00 00 C2 0A reads as
    // 11771332329753068042.
    id.DeviceIdentifier = {0xD7B71E3E, 0x4340, 0x11CF, {0xA3, 0x5C, 0x2C, 0x63, 0x00, 0x00, 0xC2, 0x0A}};
    // The year is in the upper 16 bits, the month in the next byte and the day in the lowest, and
    // the report shows day, month, year: 14.3.2001.
    id.WHQLLevel = 2001 << 16 | 3 << 8 | 14;

    const auto lines = writeReport({{id, testing::sampleCaps()}});
    ASSERT_GT(lines.size(), 50u);
    // clang-format off
    const std::vector<std::string> expected = {
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\" bgcolor=\"#EEEEEE\" bordercolor=\"#B4B4B4\" "
        "bordercolorlight=\"#D8D8D8\" bordercolordark=\"#8A8A8A\">",
        "<tr bgcolor=\"#CCCCCC\">",
        "<th colspan=2><div align=\"left\">Graphics Card Info</div></th>",
        "</tr>",
        "<tr bgcolor=\"#DDDDDD\">",
        "<td><b>Name</b></td>",
        "<td><b>Value</b></td>",
        "</tr>",
        "<tr>", "<td>Driver</td>", "<td>display.drv</td>", "</tr>",
        "<tr>", "<td>Description</td>", "<td>Test Adapter 100% %s %n %08x</td>", "</tr>",
        "<tr>", "<td>DriverVersion</td>", "<td>6.13.10.6467</td>", "</tr>",
        "<tr>", "<td>VendorId</td>", "<td>4318</td>", "</tr>",
        "<tr>", "<td>DeviceId</td>", "<td>272</td>", "</tr>",
        "<tr>", "<td>SubSysId</td>", "<td>305419896</td>", "</tr>",
        "<tr>", "<td>Revision</td>", "<td>161</td>", "</tr>",
        "<tr>", "<td>DeviceIdentifier</td>", "<td>{3619102270-17216-4559-11771332329753068042}</td>", "</tr>",
        "<tr>", "<td>WHQLLevel</td>", "<td>14.3.2001</td>", "</tr>",
        "</table>",
        "<br>",
    };
    // clang-format on
    ASSERT_EQ(expected.size(), 46u);
    // The slice skips the four head lines and takes the 46 lines of the identity table, up to and
    // including its <br>.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.begin() + 50), expected);
    EXPECT_EQ(lines[50], expected[0]) << "the capability table follows directly";
    EXPECT_EQ(lines[52], "<th colspan=2><div align=\"left\">DirectGraphics HAL DeviceCaps</div></th>");
}

// Table of single-field edits. Each case starts from the sample records, changes one field and
// compares the one cell that shows it, so a failure points to one rendering rule.
TEST_F(ReportWriterTest, ValueRenderings)
{
    struct Case {
        const char* what;
        // Takes both records so that the same table can hold identifier and caps cases; a case
        // leaves the one it does not need unnamed.
        std::function<void(D3DADAPTER_IDENTIFIER8&, D3DCAPS8&)> set;
        std::string row;
        // The expected cell includes its td tags, as the parser keeps them.
        std::string cell;
    };
    using Id = D3DADAPTER_IDENTIFIER8;
    // Cases sit at the edges where a plausible rendering goes wrong: values with the top bit set,
    // which a signed format would show as negative, a text filling its whole array, certification
    // levels 0 and 1, which are not dates, and shader versions whose upper 16 bits must be
    // dropped. For 0xFFFE0104 only 0x0104 counts, major 1 and minor 4.
    const Case cases[] = {
        {"parts are unsigned 16-bit",
         [](Id& i, D3DCAPS8&) {
             // The low half comes first in the structure and the high half is signed, so -1 sets
             // all its bits. A signed shift or a missing mask would show -1 instead of 65535.
             i.DriverVersion = {0xFFFFFFFF, -1};
         },
         "DriverVersion", "<td>65535.65535.65535.65535</td>"},
        {"counts are unsigned", [](Id& i, D3DCAPS8&) { i.Revision = 0xFFFFFFFF; }, "Revision", "<td>4294967295</td>"},
        {"GUID without hex or leading zeros",
         [](Id& i, D3DCAPS8&) {
             // Only the last byte of Data4 is set, and it counts as the lowest, giving 4.
             i.DeviceIdentifier = {1, 2, 3, {0, 0, 0, 0, 0, 0, 0, 4}};
         },
         "DeviceIdentifier", "<td>{1-2-3-4}</td>"},
        {"Data4's first byte is the most significant",
         [](Id& i, D3DCAPS8&) {
             // The first byte is shifted up by 56 bits: 0x80 becomes 2 to the power 63,
             // 9223372036854775808, which also needs an unsigned 64-bit type.
             i.DeviceIdentifier = {0xFFFFFFFF, 0xFFFF, 0, {0x80, 0, 0, 0, 0, 0, 0, 0}};
         },
         "DeviceIdentifier", "<td>{4294967295-65535-0-9223372036854775808}</td>"},
        {"WHQL 0", [](Id& i, D3DCAPS8&) { i.WHQLLevel = 0; }, "WHQLLevel", "<td>Not certified</td>"},
        {"WHQL 1 is not a date", [](Id& i, D3DCAPS8&) { i.WHQLLevel = 1; }, "WHQLLevel",
         "<td>Certified (No date)</td>"},
        {"WHQL date without leading zeros", [](Id& i, D3DCAPS8&) { i.WHQLLevel = 1999 << 16 | 12 << 8 | 1; },
         "WHQLLevel", "<td>1.12.1999</td>"},
        {"text stops at 511 characters without a terminator",
         [](Id& i, D3DCAPS8&) { std::memset(i.Driver, 'a', sizeof i.Driver); }, "Driver",
         "<td>" + std::string(511, 'a') + "</td>"},
        {"an empty text", [](Id& i, D3DCAPS8&) { i.Description[0] = 0; }, "Description", "<td></td>"},
        {"real 1.0", [](Id&, D3DCAPS8& c) { c.MaxVertexW = 1.0f; }, "MaxVertexW", "<td>1.00</td>"},
        {"negative real", [](Id&, D3DCAPS8& c) { c.GuardBandLeft = -2048.0f; }, "GuardBandLeft", "<td>-2048.00</td>"},
        {"large real without exponent", [](Id&, D3DCAPS8& c) { c.GuardBandRight = 1e10f; }, "GuardBandRight",
         "<td>10000000000.00</td>"},
        {"float widened, then two decimals", [](Id&, D3DCAPS8& c) { c.MaxPointSize = 0.1f; }, "MaxPointSize",
         "<td>0.10</td>"},
        {"vertex shader type mark ignored", [](Id&, D3DCAPS8& c) { c.VertexShaderVersion = 0xFFFE0104; },
         "VertexShaderVersion", "<td>1.4</td>"},
        {"pixel shader type mark ignored", [](Id&, D3DCAPS8& c) { c.PixelShaderVersion = 0xFFFF0104; },
         "PixelShaderVersion", "<td>1.4</td>"},
        {"no shader", [](Id&, D3DCAPS8& c) { c.PixelShaderVersion = 0; }, "PixelShaderVersion", "<td>0.0</td>"},
        {"HAL", [](Id&, D3DCAPS8& c) { c.DeviceType = D3DDEVTYPE_HAL; }, "DeviceType", "<td>D3DDEVTYPE_HAL</td>"},
        {"REF", [](Id&, D3DCAPS8& c) { c.DeviceType = D3DDEVTYPE_REF; }, "DeviceType", "<td>D3DDEVTYPE_REF</td>"},
        {"SW", [](Id&, D3DCAPS8& c) { c.DeviceType = D3DDEVTYPE_SW; }, "DeviceType", "<td>D3DDEVTYPE_SW</td>"},
        {"unknown device type in decimal",
         [](Id&, D3DCAPS8& c) { c.DeviceType = static_cast<D3DDEVTYPE>(4000000000u); }, "DeviceType",
         "<td>4000000000</td>"},
        {"ordinal", [](Id&, D3DCAPS8& c) { c.AdapterOrdinal = 3; }, "AdapterOrdinal", "<td>3</td>"},
        {"last count row", [](Id&, D3DCAPS8& c) { c.MaxVertexShaderConst = 96; }, "MaxVertexShaderConst",
         "<td>96</td>"},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case, so an edit does not carry over to the next one.
        auto id = testing::sampleIdentifier();
        auto caps = testing::sampleCaps();
        c.set(id, caps);
        EXPECT_EQ(testing::valueCell(writeOne(id, caps), c.row), c.cell) << c.what;
    }
}

// Fixes the names and order of the value rows and of the flag sections. Values and sections are
// collected separately by the parser, so this does not tell where a section stands between the
// value rows.
TEST_F(ReportWriterTest, CapabilityTableRowsInOrder)
{
    const ParsedReport report = writeOne(testing::sampleIdentifier(), testing::sampleCaps());
    std::vector<std::string> names;
    for (const auto& row : report.values)
        names.push_back(row.name);
    // clang-format off
    const std::vector<std::string> expectedValues = {
        "Driver", "Description", "DriverVersion", "VendorId", "DeviceId", "SubSysId", "Revision", "DeviceIdentifier",
        "WHQLLevel", "DeviceType", "AdapterOrdinal", "MaxTextureWidth", "MaxTextureHeight", "MaxVolumeExtent",
        "MaxTextureRepeat", "MaxTextureAspectRatio", "MaxAnisotropy", "MaxVertexW", "GuardBandLeft", "GuardBandTop",
        "GuardBandRight", "GuardBandBottom", "ExtentsAdjust", "MaxTextureBlendStages", "MaxSimultaneousTextures",
        "MaxUserClipPlanes", "MaxVertexBlendMatrices", "MaxVertexBlendMatrixIndex", "MaxPointSize",
        "MaxPrimitiveCount", "MaxVertexIndex", "MaxStreams", "MaxStreamStride", "VertexShaderVersion",
        "MaxVertexShaderConst", "PixelShaderVersion", "MaxPixelShaderValue"};
    // clang-format on
    EXPECT_EQ(names, expectedValues);

    std::vector<std::string> sections;
    // The total over all 23 sections catches a flag that was added or lost without listing all 204
    // names here.
    std::size_t flagRows = 0;
    for (const auto& section : report.sections) {
        sections.push_back(section.name);
        flagRows += section.rows.size();
    }
    // clang-format off
    const std::vector<std::string> expectedSections = {
        "Caps", "Caps2", "PresentationIntervals", "CursorCaps", "DevCaps", "PrimitiveMiscCaps", "RasterCaps",
        "ZCmpCaps", "SrcBlendCaps", "DestBlendCaps", "AlphaCmpCaps", "ShadeCaps", "TextureCaps", "TextureFilterCaps",
        "CubeTextureFilterCaps", "VolumeTextureFilterCaps", "TextureAddressCaps", "VolumeTextureAddressCaps",
        "LineCaps", "StencilCaps", "FVFCaps", "TextureOpCaps", "VertexProcessingCaps"};
    // clang-format on
    EXPECT_EQ(sections, expectedSections);
    EXPECT_EQ(flagRows, 204u);

    // Spot checks of the listed order, which is not always by bit value.
    ASSERT_EQ(report.sections[2].rows.size(), 5u);
    // Immediate is the highest bit of its word, 0x80000000, yet it is listed first, so sorting the
    // flag table by value would break the report's order.
    EXPECT_EQ(report.sections[2].rows[0].name, "D3DPRESENT_INTERVAL_IMMEDIATE");
    EXPECT_EQ(report.sections[22].rows[0].name, "D3DVTXPCAPS_DIRECTIONALLIGHTS");
    EXPECT_EQ(report.sections[21].rows.back().name, "D3DTEXOPCAPS_LERP");
}

// Every listed flag is one bit of its word, and no two flags of a section share a bit: with one
// bit set in every word, at most one row per section says Yes, and over all 32 bits each row
// says Yes exactly once.
TEST_F(ReportWriterTest, EachFlagRowTestsOneBitOfItsOwnWord)
{
    // Counts the Yes cells by section and row, added up over the 32 reports. The resize calls in
    // the loop make room on the first pass and keep the counts on later ones.
    std::vector<std::vector<int>> yesCounts;
    for (int bit = 0; bit < 32; ++bit) {
        // Every flag word is overwritten below; the sample supplies the remaining fields.
        D3DCAPS8 caps = testing::sampleCaps();
        // clang-format off
        for (DWORD* word : {&caps.Caps, &caps.Caps2, &caps.PresentationIntervals, &caps.CursorCaps, &caps.DevCaps,
                            &caps.PrimitiveMiscCaps, &caps.RasterCaps, &caps.ZCmpCaps, &caps.SrcBlendCaps,
                            &caps.DestBlendCaps, &caps.AlphaCmpCaps, &caps.ShadeCaps, &caps.TextureCaps,
                            &caps.TextureFilterCaps, &caps.CubeTextureFilterCaps, &caps.VolumeTextureFilterCaps,
                            &caps.TextureAddressCaps, &caps.VolumeTextureAddressCaps, &caps.LineCaps,
                            &caps.StencilCaps, &caps.FVFCaps, &caps.TextureOpCaps, &caps.VertexProcessingCaps})
            *word = DWORD(1) << bit;
        // clang-format on
        const ParsedReport report = writeOne(testing::sampleIdentifier(), caps);
        // Must stop the test on a mismatch, because the loop below indexes sections 0 to 22.
        ASSERT_EQ(report.sections.size(), 23u);
        yesCounts.resize(23);
        for (std::size_t s = 0; s < 23; ++s) {
            const auto& rows = report.sections[s].rows;
            yesCounts[s].resize(rows.size());
            int yesInSection = 0;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                // Any third text would otherwise be counted silently as a No.
                ASSERT_TRUE(rows[r].cell == "<td>Yes</td>" || rows[r].cell == "<td>No</td>") << rows[r].cell;
                if (rows[r].cell == "<td>Yes</td>") {
                    ++yesCounts[s][r];
                    ++yesInSection;
                }
            }
            // Two Yes cells for one bit would mean that two rows of this section test the same
            // bit.
            EXPECT_LE(yesInSection, 1) << report.sections[s].name << " bit " << bit;
        }
    }
    // A count of 0 means a row that no single bit turns on, and a count of 2 or more a row that
    // reacts to several bits.
    for (const auto& section : yesCounts)
        for (int count : section)
            EXPECT_EQ(count, 1);
}

// Covers what the one-bit test cannot see: there every word holds the same bit, so a section
// reading its sister's word would still pass. Here only one word of each pair is filled, and the
// two sections must then differ.
TEST_F(ReportWriterTest, SisterSectionsTestTheirOwnWord)
{
    // A pair of sections with the same flag names but separate words. The pointers to members let
    // the loop set either word by the same code.
    struct Sisters {
        const char* first;
        DWORD D3DCAPS8::*firstWord;
        const char* second;
        DWORD D3DCAPS8::*secondWord;
    };
    const Sisters pairs[] = {
        {"SrcBlendCaps", &D3DCAPS8::SrcBlendCaps, "DestBlendCaps", &D3DCAPS8::DestBlendCaps},
        {"ZCmpCaps", &D3DCAPS8::ZCmpCaps, "AlphaCmpCaps", &D3DCAPS8::AlphaCmpCaps},
        {"TextureFilterCaps", &D3DCAPS8::TextureFilterCaps, "CubeTextureFilterCaps", &D3DCAPS8::CubeTextureFilterCaps},
        {"TextureFilterCaps", &D3DCAPS8::TextureFilterCaps, "VolumeTextureFilterCaps",
         &D3DCAPS8::VolumeTextureFilterCaps},
        {"TextureAddressCaps", &D3DCAPS8::TextureAddressCaps, "VolumeTextureAddressCaps",
         &D3DCAPS8::VolumeTextureAddressCaps},
    };
    // Gives the row names and cells of the section called name, in step with each other. Both are
    // empty if there is no such section, which the check for empty names catches.
    auto cells = [](const ParsedReport& report, const std::string& name) {
        std::vector<std::string> result, names;
        for (const auto& section : report.sections)
            if (section.name == name)
                for (const auto& row : section.rows) {
                    result.push_back(row.cell);
                    names.push_back(row.name);
                }
        return std::pair{names, result};
    };
    for (const Sisters& p : pairs) {
        // Both directions are needed: filling only the first word would not show a first section
        // that says Yes regardless.
        for (bool firstSet : {true, false}) {
            // The word left alone keeps its sample value, and its rows are expected to say No, so
            // sampleCaps must leave the listed bits of these words clear.
            D3DCAPS8 caps = testing::sampleCaps();
            (caps.*(firstSet ? p.firstWord : p.secondWord)) = 0xFFFFFFFF;
            const ParsedReport report = writeOne(testing::sampleIdentifier(), caps);
            const auto [firstNames, firstCells] = cells(report, p.first);
            const auto [secondNames, secondCells] = cells(report, p.second);
            ASSERT_FALSE(firstNames.empty());
            EXPECT_EQ(firstNames, secondNames) << p.second << " repeats the names of " << p.first;
            for (const auto& cell : firstCells)
                EXPECT_EQ(cell, firstSet ? "<td>Yes</td>" : "<td>No</td>") << p.first;
            for (const auto& cell : secondCells)
                EXPECT_EQ(cell, firstSet ? "<td>No</td>" : "<td>Yes</td>") << p.second;
        }
    }
}

TEST_F(ReportWriterTest, StartingEmptiesAnOldReport)
{
    // The old content is far longer than an empty report, so anything StartReport left behind
    // would show up as extra text after the new lines.
    vexil::testing::writeFile(reportFileName, std::string(100000, 'x') + "\r\n");
    ASSERT_EQ(StartReport(), ReportStart::started);
    ASSERT_TRUE(FinishReport());
    EXPECT_EQ(reportLines().size(), 6u);
}

TEST_F(ReportWriterTest, AReportThatCannotBeWrittenIsReportedNotCreated)
{
    // Appending needs the report that StartReport created; a missing one is not made anew.
    EXPECT_FALSE(AppendReportLine("<br>"));
    EXPECT_FALSE(std::filesystem::exists(reportFileName));

    // A folder in the report's place cannot be opened for writing, whatever rights the test runs
    // with. This makes the start, a single line, the tables and the finish all fail.
    std::filesystem::create_directory(reportFileName);
    EXPECT_EQ(StartReport(), ReportStart::notOpened);
    EXPECT_FALSE(AppendReportLine("<br>"));
    EXPECT_FALSE(WriteAdapterTables(testing::sampleIdentifier(), testing::sampleCaps()));
    EXPECT_FALSE(FinishReport());
    // The failing calls must not remove or replace what stands under the report's name either.
    EXPECT_TRUE(std::filesystem::is_directory(reportFileName));
}

TEST_F(ReportWriterTest, AReadOnlyReportIsNotOpenedAndStaysAsItWas)
{
    // No write bit: read-only for root too, which is how CI runs.
    const std::string old = "<html>\r\nan earlier run's report\r\n";
    vexil::testing::writeFile(reportFileName, old);
    // The default option of permissions replaces the whole mode, so only the three read bits are
    // left.
    std::filesystem::permissions(reportFileName, std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    // The two checks belong together: a StartReport that emptied the file before noticing that it
    // is read-only would pass the first and fail the second.
    EXPECT_EQ(StartReport(), ReportStart::notOpened);
    EXPECT_EQ(vexil::testing::readFile(reportFileName), old);
}

TEST(ReportFooter, LinksTheHomePageAndShowsItWithoutSchemeAndFileName)
{
    // The link keeps the full address, while the shown text drops the scheme and whatever follows
    // the last slash of the path. The last case has no path: its only slashes belong to the
    // scheme, so cutting at the last slash without regard to the scheme would lose the host name.
    const std::pair<const char*, const char*> cases[] = {
        {"https://vexil.example.org/toolset/index.html", "vexil.example.org/toolset/"},
        {"http://example.net/index.htm", "example.net/"},
        {"https://example.net/tools/", "example.net/tools/"},
        {"https://example.net", "example.net"},
    };
    for (const auto& [page, shown] : cases)
        EXPECT_EQ(footerLine(page),
                  std::string("Extracted by AdapterSheet 1.01 - <a href=\"") + page + "\">" + shown + "</a>");
}

}  // namespace
}  // namespace vexil::adaptersheet
