#pragma once

// BMP files built in memory for tests: any header layout for the decoder's own tests, and plain
// 24- or 32-bit pictures drawn by a function for everyone else.

#include <cstdint>
#include <functional>
#include <vector>

namespace vexil::testing {

using Bytes = std::vector<std::uint8_t>;

// Everything a test may want to set in the two headers. The file header's size and data offset
// are filled in unless `dataOffset` says otherwise.
struct BmpLayout {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;            // 12 writes the OS/2 core header
    std::vector<std::uint32_t> palette = {};  // 0x00RRGGBB
    std::vector<std::uint32_t> masks = {};    // in the 40-byte header's tail, or inside larger ones
    Bytes pixels = {};                        // stored rows, as the file holds them
    std::uint16_t planes = 1;
    std::int64_t dataOffset = -1;  // -1: right after the colour table
};

Bytes buildBmp(const BmpLayout& layout);

// 0xRRGGBB of the pixel at (x, y), y counted from the top.
using PixelFunction = std::function<std::uint32_t(int x, int y)>;

// An uncompressed bottom-up picture of 24 or 32 bits per pixel (the fourth byte 0).
Bytes makeBmp(int width, int height, const PixelFunction& rgb, std::uint16_t bitCount = 32);

void putLe16(Bytes& out, std::uint32_t value);
void putLe32(Bytes& out, std::uint32_t value);

}  // namespace vexil::testing
