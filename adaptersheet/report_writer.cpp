#include "report_writer.h"

#include "flag_sections.h"
#include "line_file.h"
#include "report_cells.h"

#include <vexil_version.h>

namespace vexil::adaptersheet {
namespace {

constexpr std::string_view lineEnd = "\r\n";

// Appends lines until one fails; after that it writes nothing more.
class Lines {
public:
    void add(std::string_view text)
    {
        if (ok_)
            ok_ = AppendReportLine(text);
    }
    bool ok() const { return ok_; }

private:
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
    valueRow(out, "Driver", textCell(id.Driver));
    valueRow(out, "Description", textCell(id.Description));
    valueRow(out, "DriverVersion", driverVersionCell(id.DriverVersion));
    valueRow(out, "VendorId", countCell(id.VendorId));
    valueRow(out, "DeviceId", countCell(id.DeviceId));
    valueRow(out, "SubSysId", countCell(id.SubSysId));
    valueRow(out, "Revision", countCell(id.Revision));
    valueRow(out, "DeviceIdentifier", identifierCell(id.DeviceIdentifier));
    valueRow(out, "WHQLLevel", whqlCell(id.WHQLLevel));
    tableEnd(out);
}

void capabilityTable(Lines& out, const D3DCAPS8& caps)
{
    tableHead(out, "DirectGraphics HAL DeviceCaps");
    valueRow(out, "DeviceType", deviceTypeCell(caps.DeviceType));
    valueRow(out, "AdapterOrdinal", countCell(caps.AdapterOrdinal));
    valueRow(out, "MaxTextureWidth", countCell(caps.MaxTextureWidth));
    valueRow(out, "MaxTextureHeight", countCell(caps.MaxTextureHeight));
    valueRow(out, "MaxVolumeExtent", countCell(caps.MaxVolumeExtent));
    valueRow(out, "MaxTextureRepeat", countCell(caps.MaxTextureRepeat));
    valueRow(out, "MaxTextureAspectRatio", countCell(caps.MaxTextureAspectRatio));
    valueRow(out, "MaxAnisotropy", countCell(caps.MaxAnisotropy));
    valueRow(out, "MaxVertexW", realCell(caps.MaxVertexW));
    valueRow(out, "GuardBandLeft", realCell(caps.GuardBandLeft));
    valueRow(out, "GuardBandTop", realCell(caps.GuardBandTop));
    valueRow(out, "GuardBandRight", realCell(caps.GuardBandRight));
    valueRow(out, "GuardBandBottom", realCell(caps.GuardBandBottom));
    valueRow(out, "ExtentsAdjust", realCell(caps.ExtentsAdjust));
    valueRow(out, "MaxTextureBlendStages", countCell(caps.MaxTextureBlendStages));
    valueRow(out, "MaxSimultaneousTextures", countCell(caps.MaxSimultaneousTextures));
    valueRow(out, "MaxUserClipPlanes", countCell(caps.MaxUserClipPlanes));
    valueRow(out, "MaxVertexBlendMatrices", countCell(caps.MaxVertexBlendMatrices));
    valueRow(out, "MaxVertexBlendMatrixIndex", countCell(caps.MaxVertexBlendMatrixIndex));
    valueRow(out, "MaxPointSize", realCell(caps.MaxPointSize));
    valueRow(out, "MaxPrimitiveCount", countCell(caps.MaxPrimitiveCount));
    valueRow(out, "MaxVertexIndex", countCell(caps.MaxVertexIndex));
    valueRow(out, "MaxStreams", countCell(caps.MaxStreams));
    valueRow(out, "MaxStreamStride", countCell(caps.MaxStreamStride));
    valueRow(out, "VertexShaderVersion", shaderVersionCell(caps.VertexShaderVersion));
    valueRow(out, "MaxVertexShaderConst", countCell(caps.MaxVertexShaderConst));
    valueRow(out, "PixelShaderVersion", shaderVersionCell(caps.PixelShaderVersion));
    valueRow(out, "MaxPixelShaderValue", realCell(caps.MaxPixelShaderValue));

    for (const FlagSection& section : flagSections()) {
        sectionRow(out, section.name);
        const DWORD word = caps.*section.word;
        for (const CapsFlag& flag : section.flags)
            valueRow(out, flag.name, flagCell(word, flag.value));
    }
    tableEnd(out);
}

}  // namespace

ReportStart StartReport()
{
    // The first line creates the file afresh; an old report is discarded, never appended to.
    switch (writeFile(reportFileName, std::string("<html>").append(lineEnd), WriteMode::Replace)) {
    case WriteResult::written:
        break;
    case WriteResult::notOpened:
        return ReportStart::notOpened;
    case WriteResult::notWritten:
        return ReportStart::notWritten;
    }
    Lines out;
    out.add("<head>");
    out.add("<title>DeviceCaps</title>");
    out.add("</head>");
    return out.ok() ? ReportStart::started : ReportStart::notWritten;
}

bool WriteAdapterTables(const D3DADAPTER_IDENTIFIER8& identifier, const D3DCAPS8& caps)
{
    Lines out;
    identityTable(out, identifier);
    capabilityTable(out, caps);
    return out.ok();
}

bool FinishReport()
{
    Lines out;
    out.add(footerLine(VEXIL_HOME_PAGE));
    out.add("</html>");
    return out.ok();
}

bool AppendReportLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size() + lineEnd.size());
    line.append(text).append(lineEnd);
    return writeFile(reportFileName, line, WriteMode::Append) == WriteResult::written;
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
