/*
 * Turns an adapter's identity and capability records into ordered lists of named rows. Each row
 * holds a finished cell from report_cells.h and, for a count or real, the value itself as a
 * double, so the HTML side can copy the cell while the JSON side takes the number. cellText strips
 * the cell tags again for a reader that wants the bare text.
 */
#include "report_fields.h"

#include "report_cells.h"

namespace vexil::adaptersheet {

namespace {

// A double holds any 32-bit value exactly, so 4294967295 loses nothing on its way into the JSON
// document.
ReportField count(const char* name, DWORD value)
{
    return {name, countCell(value), FieldKind::count, static_cast<double>(value)};
}

// Only the cell is rounded: 0.0625 shows as 0.06, while number stays 0.0625.
ReportField real(const char* name, float value)
{
    return {name, realCell(value), FieldKind::real, static_cast<double>(value)};
}

// number keeps its default 0 here, so look at kind before using it.
ReportField text(const char* name, std::string cell)
{
    return {name, std::move(cell), FieldKind::text};
}

}  // namespace

// The result points into the caller's characters and is valid only as long as they are. Each tag
// is tested on its own, so text without them comes back unchanged.
std::string_view cellText(std::string_view cell)
{
    constexpr std::string_view open = "<td>", close = "</td>";
    if (cell.starts_with(open))
        cell.remove_prefix(open.size());
    if (cell.ends_with(close))
        cell.remove_suffix(close.size());
    return cell;
}

// The names also become keys of one JSON object, where a repeated name would replace the earlier
// value.
std::vector<ReportField> identityFields(const D3DADAPTER_IDENTIFIER8& id)
{
    return {
        text("Driver", textCell(id.Driver)),
        text("Description", textCell(id.Description)),
        text("DriverVersion", driverVersionCell(id.DriverVersion)),
        count("VendorId", id.VendorId),
        count("DeviceId", id.DeviceId),
        count("SubSysId", id.SubSysId),
        count("Revision", id.Revision),
        text("DeviceIdentifier", identifierCell(id.DeviceIdentifier)),
        text("WHQLLevel", whqlCell(id.WHQLLevel)),
    };
}

// Shader versions are text rows: as numbers, 1.10 and 1.1 would be the same.
std::vector<ReportField> capabilityFields(const D3DCAPS8& caps)
{
    return {
        text("DeviceType", deviceTypeCell(caps.DeviceType)),
        count("AdapterOrdinal", caps.AdapterOrdinal),
        count("MaxTextureWidth", caps.MaxTextureWidth),
        count("MaxTextureHeight", caps.MaxTextureHeight),
        count("MaxVolumeExtent", caps.MaxVolumeExtent),
        count("MaxTextureRepeat", caps.MaxTextureRepeat),
        count("MaxTextureAspectRatio", caps.MaxTextureAspectRatio),
        count("MaxAnisotropy", caps.MaxAnisotropy),
        real("MaxVertexW", caps.MaxVertexW),
        real("GuardBandLeft", caps.GuardBandLeft),
        real("GuardBandTop", caps.GuardBandTop),
        real("GuardBandRight", caps.GuardBandRight),
        real("GuardBandBottom", caps.GuardBandBottom),
        real("ExtentsAdjust", caps.ExtentsAdjust),
        count("MaxTextureBlendStages", caps.MaxTextureBlendStages),
        count("MaxSimultaneousTextures", caps.MaxSimultaneousTextures),
        count("MaxUserClipPlanes", caps.MaxUserClipPlanes),
        count("MaxVertexBlendMatrices", caps.MaxVertexBlendMatrices),
        count("MaxVertexBlendMatrixIndex", caps.MaxVertexBlendMatrixIndex),
        real("MaxPointSize", caps.MaxPointSize),
        count("MaxPrimitiveCount", caps.MaxPrimitiveCount),
        count("MaxVertexIndex", caps.MaxVertexIndex),
        count("MaxStreams", caps.MaxStreams),
        count("MaxStreamStride", caps.MaxStreamStride),
        text("VertexShaderVersion", shaderVersionCell(caps.VertexShaderVersion)),
        count("MaxVertexShaderConst", caps.MaxVertexShaderConst),
        text("PixelShaderVersion", shaderVersionCell(caps.PixelShaderVersion)),
        real("MaxPixelShaderValue", caps.MaxPixelShaderValue),
    };
}

}  // namespace vexil::adaptersheet
