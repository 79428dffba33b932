#include "convert.h"

#include <cstring>

namespace vexil::d3d::raster {

namespace {

void orRow(const std::uint8_t* row, std::uint32_t* out, int count, std::uint32_t mask)
{
    std::memcpy(out, row, std::size_t(count) * 4);
    for (int i = 0; i < count; ++i)
        out[i] |= mask;
}

void widenRow(const std::uint8_t* row, std::uint32_t* out, int count)
{
    for (int i = 0; i < count; ++i) {
        std::uint16_t pixel;
        std::memcpy(&pixel, row + 2 * i, 2);
        out[i] = unpackRgb565(pixel);
    }
}

}  // namespace

void rowToOpaqueArgb(const std::uint8_t* row, D3DFORMAT format, std::uint32_t* out, int count)
{
    if (format == D3DFMT_R5G6B5)
        widenRow(row, out, count);
    else
        orRow(row, out, count, 0xFF000000u);
}

void rowToArgb(const std::uint8_t* row, D3DFORMAT format, std::uint32_t* out, int count)
{
    if (format == D3DFMT_R5G6B5)
        widenRow(row, out, count);
    else
        orRow(row, out, count, format == D3DFMT_A8R8G8B8 ? 0u : 0xFF000000u);
}

}  // namespace vexil::d3d::raster
