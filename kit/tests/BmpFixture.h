#pragma once

// Writes tiny 32-bit BMP files in memory for tests: a width x height image whose pixels come
// from a function of (x, y) giving 0xRRGGBB.

#include <cstdint>
#include <functional>
#include <vector>

namespace kittest {

inline std::vector<std::uint8_t> makeBmp(int width, int height, const std::function<std::uint32_t(int, int)>& rgb)
{
    const std::uint32_t pixelBytes = std::uint32_t(width) * std::uint32_t(height) * 4;
    std::vector<std::uint8_t> file;
    auto put16 = [&](std::uint32_t v) { file.push_back(v & 0xFF); file.push_back((v >> 8) & 0xFF); };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    file.push_back('B');
    file.push_back('M');
    put32(14 + 40 + pixelBytes);
    put32(0);
    put32(14 + 40);
    put32(40);
    put32(std::uint32_t(width));
    put32(std::uint32_t(height));  // bottom-up
    put16(1);
    put16(32);
    put32(0);  // BI_RGB
    put32(pixelBytes);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = rgb(x, y);
            file.push_back(c & 0xFF);
            file.push_back((c >> 8) & 0xFF);
            file.push_back((c >> 16) & 0xFF);
            file.push_back(0);
        }
    return file;
}

}  // namespace kittest
