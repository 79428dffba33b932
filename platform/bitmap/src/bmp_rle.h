#pragma once

// Run-length encoded BMP pixels (RLE4, RLE8 and the OS/2 RLE24).

#include "bmp_format.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vexil::bitmap::detail {

// Decodes `data` (the bytes from the pixel offset to the end of the file) into `pixels`,
// format.width x format.height, rows top-down, row y at pixels + y * stride. Writes every pixel:
// skipped ones become skippedPixel.
Result<void> decodeRle(const BmpFormat& format, std::span<const std::uint8_t> data, std::uint32_t* pixels,
                       std::size_t stride);

}  // namespace vexil::bitmap::detail
