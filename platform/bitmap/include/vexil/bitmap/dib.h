#pragma once

// A 32-bit device-independent bitmap: one std::uint32_t per pixel, 0x00RRGGBB (in memory blue,
// green, red, then a fourth byte), rows numbered from the top, no padding between rows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexil::bitmap {

// Raised when a requested size is negative or too large; the bitmap keeps its old size.
class BitmapSizeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Dib {
public:
    using Pixel = std::uint32_t;

    static constexpr int maxDimension = 32768;
    static constexpr std::size_t maxBytes = std::size_t{1} << 30;

    Dib() = default;
    Dib(int width, int height) { resize(width, height); }

    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t bytesPerLine() const { return static_cast<std::size_t>(width_) * sizeof(Pixel); }

    // True when width x height fits the limits above; checked before anything is allocated.
    static bool sizeValid(int width, int height);

    // A new size clears every pixel to 0; the same size keeps the pixels as they are.
    void resize(int width, int height);
    void setWidth(int width) { resize(width, height_); }
    void setHeight(int height) { resize(width_, height); }

    // The first pixel of row `row`, counted from the top. Throws std::out_of_range outside
    // 0 .. height() - 1.
    Pixel* scanLine(int row);
    const Pixel* scanLine(int row) const;

    // All pixels, top row first.
    std::span<const Pixel> pixels() const { return pixels_; }
    std::span<Pixel> pixels() { return pixels_; }

    void fill(Pixel value);

    friend bool operator==(const Dib&, const Dib&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel> pixels_;
};

}  // namespace vexil::bitmap
