#pragma once

// Guessing the tile grid of a sheet from its pixels.

#include <cstdint>
#include <optional>

namespace vexil::viewer {

struct TileGrid {
    int tileWidth = 0;
    int tileHeight = 0;
    int frameCount = 0;
    int margin = 0;   // empty lines before the first tile, left and top
    int spacing = 0;  // empty lines between neighbouring tiles
    bool operator==(const TileGrid&) const = default;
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

// A search over margins and spacings (one of each, for both axes) for the grid with the most
// tiles whose margin, gaps and rest lie on empty columns and rows, whose cells all hold
// something, and whose cells without a gap between them do not cut through content. Where the
// sheet also divides into equal cells with no margin and no spacing, those win (a tile's empty
// padding is part of the tile); otherwise the widest gaps that fit. When no grid of two or more
// tiles is found, a horizontal strip (width a whole multiple of the height) gives square tiles of
// the height, a vertical one of the width. The frame count runs to the last cell, row by row,
// that holds something. Nothing when no grid fits.
std::optional<TileGrid> guessGrid(const SheetPixels& sheet);

}  // namespace vexil::viewer
