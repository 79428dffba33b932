/*
 * Produces the HTML report line by line, either into a file or into one string. Both ways share
 * the same table functions, which write to a Lines object and need not know where the text ends
 * up. For a file the calls must come in order: StartReport empties or creates it,
 * WriteAdapterTables appends once per adapter, and FinishReport closes the document. No file stays
 * open between lines, and a failed line shows in the result of the call that wrote it.
 */
#include "report_writer.h"

#include "flag_sections.h"
#include "line_file.h"
#include "report_cells.h"
#include "report_fields.h"

#include <vexil_version.h>

namespace vexil::adaptersheet {
namespace {

constexpr std::string_view lineEnd = "\r\n";

// Appends lines to the report file until one fails, after which it writes nothing more; or,
// without a file, to a text in memory.
class Lines {
public:
    // Only the pointer or reference is kept, so the file name or string must outlive the object.
    explicit Lines(const char* file) : file_(file) {}
    explicit Lines(std::string& text) : text_(&text) {}

    // The functions below ignore failures and keep calling; once ok_ is false those calls do
    // nothing, so one look at ok() at the end is enough. In memory ok_ stays true.
    void add(std::string_view text)
    {
        if (text_)
            text_->append(text).append(lineEnd);
        else if (ok_)
            ok_ = AppendReportLine(text, file_);
    }
    bool ok() const { return ok_; }

private:
    const char* file_ = nullptr;
    std::string* text_ = nullptr;
    bool ok_ = true;
};

void tableHead(Lines& out, std::string_view title)
{
    out.add(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\" bgcolor=\"#EEEEEE\" "
        "bordercolor=\"#B4B4B4\" bordercolorlight=\"#D8D8D8\" bordercolordark=\"#8A8A8A\">");
    out.add("<tr bgcolor=\"#CCCCCC\">");
    out.add("<th colspan=2><div align=\"left\">" + std::string(title) + "</div></th>");
    out.add("</tr>");
    out.add("<tr bgcolor=\"#DDDDDD\">");
    out.add("<td><b>Name</b></td>");
    out.add("<td><b>Value</b></td>");
    out.add("</tr>");
}

// The name is wrapped in its cell here, but valueCell must arrive already wrapped, as the
// functions of report_cells.h return it.
void valueRow(Lines& out, std::string_view name, const std::string& valueCell)
{
    out.add("<tr>");
    out.add("<td>" + std::string(name) + "</td>");
    out.add(valueCell);
    out.add("</tr>");
}

void sectionRow(Lines& out, std::string_view word)
{
    out.add("<tr bgcolor=\"#DDDDDD\">");
    out.add("<th colspan=2><div align=\"left\">" + std::string(word) + "</div></th>");
    out.add("</tr>");
}

void tableEnd(Lines& out)
{
    out.add("</table>");
    out.add("<br>");
}

void identityTable(Lines& out, const D3DADAPTER_IDENTIFIER8& id)
{
    tableHead(out, "Graphics Card Info");
    for (const ReportField& field : identityFields(id))
        valueRow(out, field.name, field.cell);
    tableEnd(out);
}

void capabilityTable(Lines& out, const D3DCAPS8& caps)
{
    tableHead(out, "DirectGraphics HAL DeviceCaps");
    for (const ReportField& field : capabilityFields(caps))
        valueRow(out, field.name, field.cell);

    for (const FlagSection& section : flagSections()) {
        sectionRow(out, section.name);
        // The section holds a pointer to a member, which picks its word out of this adapter's
        // record.
        const DWORD word = caps.*section.word;
        for (const CapsFlag& flag : section.flags)
            valueRow(out, flag.name, flagCell(word, flag.value));
    }
    tableEnd(out);
}

}  // namespace

namespace {

void documentHead(Lines& out)
{
    out.add("<head>");
    out.add("<title>DeviceCaps</title>");
    out.add("</head>");
}

void documentFoot(Lines& out)
{
    out.add(footerLine(VEXIL_HOME_PAGE));
    out.add("</html>");
}

}  // namespace

// The two failures differ in what became of the old file: after notOpened it is untouched, after
// notWritten it has already been emptied or created by this run. The driver deletes the report
// only in the second case.
ReportStart StartReport(const char* file)
{
    // The first line creates the file afresh; an old report is discarded, never appended to.
    switch (writeFile(file, std::string("<html>").append(lineEnd), WriteMode::Replace)) {
    case WriteResult::written:
        break;
    case WriteResult::notOpened:
        return ReportStart::notOpened;
    case WriteResult::notWritten:
        return ReportStart::notWritten;
    }
    Lines out(file);
    documentHead(out);
    // A head line that fails counts as notWritten even if the file could not be reopened, because
    // the first line had already replaced its content.
    return out.ok() ? ReportStart::started : ReportStart::notWritten;
}

bool WriteAdapterTables(const D3DADAPTER_IDENTIFIER8& identifier, const D3DCAPS8& caps, const char* file)
{
    Lines out(file);
    identityTable(out, identifier);
    capabilityTable(out, caps);
    return out.ok();
}

bool FinishReport(const char* file)
{
    Lines out(file);
    documentFoot(out);
    return out.ok();
}

// Opens, appends and closes for each line. Append mode creates nothing, so a report that vanishes
// midway makes this return false instead of starting a headless file.
bool AppendReportLine(std::string_view text, const char* file)
{
    std::string line;
    line.reserve(text.size() + lineEnd.size());
    line.append(text).append(lineEnd);
    return writeFile(file, line, WriteMode::Append) == WriteResult::written;
}

std::string reportDocument(std::span<const AdapterRecord> adapters)
{
    std::string text;
    Lines out(text);
    out.add("<html>");
    documentHead(out);
    for (const AdapterRecord& adapter : adapters) {
        identityTable(out, adapter.identifier);
        capabilityTable(out, adapter.caps);
    }
    documentFoot(out);
    return text;
}

std::string footerLine(std::string_view homePage)
{
    std::string_view shown = homePage;
    if (const auto scheme = shown.find("://"); scheme != std::string_view::npos)
        shown.remove_prefix(scheme + 3);
    if (const auto lastSlash = shown.rfind('/'); lastSlash != std::string_view::npos)
        shown = shown.substr(0, lastSlash + 1);
    return "Extracted by AdapterSheet 1.01 - <a href=\"" + std::string(homePage) + "\">" + std::string(shown) + "</a>";
}

}  // namespace vexil::adaptersheet
