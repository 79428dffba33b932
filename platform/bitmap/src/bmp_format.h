#pragma once

// What a BMP file's headers say about its pixels, checked against the file and the limits.

#include "vexil/bitmap/picture.h"
#include <vexil/result.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexil::bitmap::detail {

enum class BmpEncoding {
    palette,    // 1, 2, 4 or 8 bits per pixel, uncompressed
    rgb24,      // 8 bits each of blue, green, red
    bitFields,  // 16 or 32 bits per pixel split by channel masks
    rle4,
    rle8,
    rle24,
};

struct BmpFormat {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    BmpEncoding encoding = BmpEncoding::palette;
    // Red, green, blue, alpha. A zero mask means the channel is absent: black, or opaque for alpha.
    std::array<std::uint32_t, 4> masks{};
    // 0xAARRGGBB, always 256 entries: indexes the file's table does not cover are opaque black.
    std::array<std::uint32_t, 256> palette{};
    std::size_t dataOffset = 0;
    std::size_t rowStride = 0;  // bytes per stored row of an uncompressed image, padded to 4
};

// Reads the file header, the info header, the masks and the colour table. For uncompressed
// images it also checks that the file holds every row, so the caller may allocate.
Result<BmpFormat> readBmpFormat(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

}  // namespace vexil::bitmap::detail
