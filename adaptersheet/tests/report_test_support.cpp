/*
 * Gives the tests a temporary working folder, a strict reader for the report and a fake Direct3D.
 * The fixture enters the folder and notes the number of live Direct3D objects before a test, then
 * goes back and compares the number after it. A report is read in two steps: reportLines() splits
 * the file and checks its line ends, and parseReport() sorts those lines into value rows and flag
 * sections, which valueCell() can search.
 */
#include "report_test_support.h"

#include "report_writer.h"

#include <sstream>

namespace vexil::adaptersheet::testing {

void ReportFolderTest::SetUp()
{
    original_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    liveBefore_ = d3d::Unknown::liveObjects();
}

// Objects alive before the test are allowed for, so only the difference counts.
void ReportFolderTest::TearDown()
{
    std::filesystem::current_path(original_);
    EXPECT_EQ(d3d::Unknown::liveObjects(), liveBefore_) << "a Direct3D object was not released";
}

std::vector<std::string> reportLines()
{
    const std::string text = vexil::testing::readFile(reportFileName);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A well-formed text ends exactly at its last CR LF: for "a\r\nb\r\n", `start` goes 0, 3, 6
    // and stops there with two lines and no empty third.
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the report ends without CR LF after: " << text.substr(start);
            break;
        }
        std::string line = text.substr(start, end - start);
        // The line was cut at the first CR LF, so a CR or LF still inside it stands alone.
        if (line.find_first_of("\r\n") != std::string::npos)
            ADD_FAILURE() << "a bare CR or LF in line " << lines.size() + 1;
        if (line.empty())
            ADD_FAILURE() << "blank line " << lines.size() + 1;
        lines.push_back(std::move(line));
        start = end + 2;
    }
    return lines;
}

ParsedReport parseReport(const std::vector<std::string>& lines)
{
    const std::string sectionStart = "<th colspan=2><div align=\"left\">";
    ParsedReport report;
    // Where the next row belongs: null means the plain values, otherwise the flag section begun
    // last.
    Section* section = nullptr;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] ==
            "<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\" bgcolor=\"#EEEEEE\" "
            "bordercolor=\"#B4B4B4\" bordercolorlight=\"#D8D8D8\" bordercolordark=\"#8A8A8A\">") {
            // A new table ends the section; without this the next adapter's identity rows would be
            // added to the previous adapter's last flags.
            section = nullptr;
        } else if (lines[i] == "<tr bgcolor=\"#DDDDDD\">" && lines[i + 1].starts_with(sectionStart)) {
            const std::string& title = lines[i + 1];
            const std::string sectionEnd = "</div></th>";
            EXPECT_TRUE(title.ends_with(sectionEnd)) << title;
            report.sections.push_back(
                {title.substr(sectionStart.size(), title.size() - sectionStart.size() - sectionEnd.size()), {}});
            // Taken again after each push_back, which may move the sections and leave the old
            // pointer dangling.
            section = &report.sections.back();
        } else if (lines[i] == "<tr>" && i + 3 < lines.size()) {
            const std::string& nameCell = lines[i + 1];
            EXPECT_TRUE(nameCell.starts_with("<td>") && nameCell.ends_with("</td>")) << nameCell;
            EXPECT_EQ(lines[i + 3], "</tr>");
            // The 9 is the length of "<td>" plus "</td>": "<td>DeviceType</td>" has 19 characters,
            // and 10 remain from position 4. The value cell keeps its tags.
            Row row{nameCell.substr(4, nameCell.size() - 9), lines[i + 2]};
            (section ? section->rows : report.values).push_back(std::move(row));
            // Together with the loop's own step this passes all four lines of the row.
            i += 3;
        }
    }
    return report;
}

// With several adapters the first one's cell is returned. An unknown name gives an empty string,
// which matches no cell.
std::string valueCell(const ParsedReport& report, const std::string& name)
{
    for (const Row& row : report.values)
        if (row.name == name)
            return row.cell;
    return {};
}

// No value at all means that creating the Direct3D object fails; a FakeAdapters with a count of 0
// is a working object without adapters.
FakeDirect3D::FakeDirect3D(std::optional<FakeAdapters> adapters)
{
    world_.noDirect3D = !adapters;
    if (adapters)
        world_.adapters = std::move(*adapters);
}

}  // namespace vexil::adaptersheet::testing
