#pragma once

// Whole-number magnification of the drawn tile: every texel becomes an exact square of screen
// pixels, so pixel art stays sharp.

#include <vexil/d3d/device.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace vexil::kit {
class TImageListItem;
}

namespace vexil::viewer {

class Zoom {
public:
    static constexpr std::array<int, 8> steps{1, 2, 3, 4, 6, 8, 12, 16};

    [[nodiscard]] int factor() const { return steps[index_]; }
    // One step up or down; false at the end of the steps.
    bool in();
    bool out();
    void reset() { index_ = 0; }
    // The largest step not above `factor` (1 below the first).
    void set(int factor);

private:
    std::size_t index_ = 0;
};

// Draws `pattern` of the item with its top-left corner at (x, y), each texel a zoom x zoom square:
// the sprite samples points, so keyed texels stay whole squares of the background. Zoom 1 draws
// exactly as TImageListItem::Draw.
void drawZoomed(kit::TImageListItem& item, IDirect3DDevice8* device, std::int32_t x, std::int32_t y,
                std::int32_t pattern, int zoom);

}  // namespace vexil::viewer
