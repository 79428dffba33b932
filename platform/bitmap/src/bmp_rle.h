#pragma once

// Run-length encoded BMP pixels (RLE4, RLE8 and the OS/2 RLE24).

#include "bmp_format.h"

#include <vexil/bitmap/decode_control.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vexil::bitmap::detail {

// One pass over the codes of `data` (the bytes from the pixel offset to the end of the file)
// that writes no pixel: the same success or failure decodeRle gives, and on success how many of
// the picture's pixels runs write (the rest are skipped). Its cost follows the bytes, not the
// picture's size, so it runs before the picture's memory is allocated.
Result<std::int64_t> scanRle(const BmpFormat& format, std::span<const std::uint8_t> data, DecodeControl* control);

// Decodes `data` into `pixels`, format.width x format.height, rows top-down, row y at
// pixels + y * stride. Writes every pixel: skipped ones become skippedPixel. Pixels of exactly
// `colourKey` (0: none) become transparent black in the same pass.
Result<void> decodeRle(const BmpFormat& format, std::span<const std::uint8_t> data, std::uint32_t* pixels,
                       std::size_t stride, std::uint32_t colorKey, DecodeControl* control);

}  // namespace vexil::bitmap::detail
