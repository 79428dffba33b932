#pragma once

// Conversions between the pixel formats the device stores and 0xAARRGGBB.

#include "pixel_run.h"
#include "vector_width.h"

#include <vexil/bitmap/pixel.h>
#include <vexil/d3d/types.h>

#include <cstdint>

namespace vexil::d3d::raster {

// Rounds each channel to the nearest 5- or 6-bit level.
inline std::uint16_t packRgb565(std::uint32_t argb)
{
    const std::uint32_t r = (argb >> 16) & 0xFF;
    const std::uint32_t g = (argb >> 8) & 0xFF;
    const std::uint32_t b = argb & 0xFF;
    return std::uint16_t(((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255));
}

// Widens each channel to the full 0-255 range (bit replication), opaque.
inline std::uint32_t unpackRgb565(std::uint16_t pixel)
{
    const std::uint32_t r = (pixel >> 11) & 0x1F;
    const std::uint32_t g = (pixel >> 5) & 0x3F;
    const std::uint32_t b = pixel & 0x1F;
    return bitmap::opaqueAlpha | ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// One row of a render-target format as opaque 0xFFRRGGBB (what a window shows).
void rowToOpaqueArgb(const std::uint8_t* row, D3DFORMAT format, std::uint32_t* out, int count);

// The pixels of a row outside which rowToOpaqueArgb would give exactly `shown` (whole blocks,
// so the run may take in a few unchanged ones at its ends); empty when it would give all of it.
PixelRun changedRun(const std::uint8_t* row, D3DFORMAT format, const std::uint32_t* shown, int count);

// What changedRun and then rowToOpaqueArgb over its run do, in one pass: each block of the row
// is converted, compared with `shown` and stored there only where it differs, so the frame on
// show is read and written once instead of being probed at the row's ends and then converted.
// Returns the same run as changedRun.
PixelRun convertChanged(const std::uint8_t* row, D3DFORMAT format, std::uint32_t* shown, int count,
                        VectorWidth width = VectorWidth::best);

// One row of a render-target format as 0xAARRGGBB; formats without alpha give 0xFF.
void rowToArgb(const std::uint8_t* row, D3DFORMAT format, std::uint32_t* out, int count);

}  // namespace vexil::d3d::raster
