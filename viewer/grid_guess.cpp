#include "grid_guess.h"

#include <vector>

namespace vexil::viewer {

namespace {

bool isEmpty(std::uint32_t pixel, const std::optional<std::uint32_t>& keyRgb)
{
    return (pixel >> 24) == 0 || (keyRgb && (pixel & 0xFFFFFFu) == *keyRgb);
}

// The finest division of the lines (columns or rows; `full`: the line holds content) into equal
// cells such that no boundary cuts through content (the lines either side of it do not both hold
// content) and every cell holds content. The cell count; 1 when none finer fits.
int finestDivision(const std::vector<bool>& full)
{
    const int length = int(full.size());
    for (int cells = length / 2; cells >= 2; --cells) {
        if (length % cells != 0)
            continue;
        const int size = length / cells;
        bool fits = true;
        for (int k = 1; k < cells && fits; ++k)
            fits = !(full[std::size_t(k * size - 1)] && full[std::size_t(k * size)]);
        for (int k = 0; k < cells && fits; ++k) {
            bool holds = false;
            for (int i = k * size; i < (k + 1) * size && !holds; ++i)
                holds = full[std::size_t(i)];
            fits = holds;
        }
        if (fits)
            return cells;
    }
    return 1;
}

}  // namespace

std::optional<TileGrid> guessGrid(const SheetPixels& sheet)
{
    const int w = sheet.width, h = sheet.height;
    if (w <= 0 || h <= 0 || !sheet.pixels)
        return std::nullopt;
    if (w > h && w % h == 0)
        return TileGrid{h, h, w / h};
    if (h > w && h % w == 0)
        return TileGrid{w, w, h / w};

    // Which columns and rows hold anything that is not empty.
    std::vector<bool> columnFull(std::size_t(w), false), rowFull(std::size_t(h), false);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = sheet.pixels + std::size_t(y) * std::size_t(sheet.stride);
        for (int x = 0; x < w; ++x) {
            if (!isEmpty(row[x], sheet.keyRgb)) {
                columnFull[std::size_t(x)] = true;
                rowFull[std::size_t(y)] = true;
            }
        }
    }
    const int columns = finestDivision(columnFull);
    const int rows = finestDivision(rowFull);
    if (columns * rows < 2)
        return std::nullopt;
    const int tileW = w / columns, tileH = h / rows;
    // Frames run to the last cell that holds something.
    int frames = 0;
    for (int cell = 0; cell < columns * rows; ++cell) {
        const int cx = (cell % columns) * tileW, cy = (cell / columns) * tileH;
        bool holds = false;
        for (int y = cy; y < cy + tileH && !holds; ++y)
            for (int x = cx; x < cx + tileW && !holds; ++x)
                holds =
                    !isEmpty(sheet.pixels[std::size_t(y) * std::size_t(sheet.stride) + std::size_t(x)], sheet.keyRgb);
        if (holds)
            frames = cell + 1;
    }
    return TileGrid{tileW, tileH, frames};
}

}  // namespace vexil::viewer
