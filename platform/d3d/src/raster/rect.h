#pragma once

// Half-open pixel rectangles. Every clip of a draw, a fill, a copy or a present against a buffer
// is an intersection with the buffer's bounds.

#include "../pixel_buffer.h"

#include <algorithm>
#include <cstdint>

namespace vexil::d3d::raster {

// [left, right) x [top, bottom). 64-bit, so that a position far off a buffer plus a size cannot
// overflow before it is clipped.
struct Rect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;

    static constexpr Rect of(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
    static constexpr Rect at(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
    {
        return {x, y, x + width, y + height};
    }

    constexpr bool empty() const { return left >= right || top >= bottom; }
    constexpr std::int64_t width() const { return right - left; }
    constexpr std::int64_t height() const { return bottom - top; }

    constexpr bool operator==(const Rect&) const = default;

    constexpr Rect intersected(const Rect& other) const
    {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
};

inline Rect boundsOf(const PixelBuffer& buffer)
{
    return {0, 0, buffer.width(), buffer.height()};
}

}  // namespace vexil::d3d::raster
