#pragma once

// Guessing the tile grid of a sheet from its pixels.

#include <cstdint>
#include <optional>
#include <span>

namespace vexil::viewer {

struct TileGrid {
    int tileWidth = 0;
    int tileHeight = 0;
    int frameCount = 0;
};

// The sheet's pixels, A8R8G8B8 rows top-down. A pixel is empty (between tiles) when it is fully
// transparent or of the key colour (its RGB; `keyRgb` nullopt: no key).
struct SheetPixels {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // pixels from one row to the next
    std::optional<std::uint32_t> keyRgb;
};

// A horizontal strip (width a whole multiple of the height) gives square tiles of the height, a
// vertical strip square tiles of the width. Otherwise the grid is the finest one whose lines all
// fall on empty columns and rows and whose cells all hold something; the frame count runs to the
// last cell, row by row, that holds something. Nothing when no grid of two or more tiles fits.
std::optional<TileGrid> guessGrid(const SheetPixels& sheet);

}  // namespace vexil::viewer
