// Guessing the grid from a sheet's pixels.

#include "grid_guess.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using vexil::viewer::guessGrid;
using vexil::viewer::SheetPixels;
using vexil::viewer::TileGrid;

namespace {

constexpr std::uint32_t key = 0xFFFF00FFu, clear = 0x00000000u, ink = 0xFF336699u;

struct Case {
    const char* name;
    int width, height;
    std::function<std::uint32_t(int, int)> pixel;
    std::optional<TileGrid> expected;
};

// Content in every cell of a cols x rows grid of w x h cells, inset by one pixel; `filled` cells,
// row by row, hold it.
std::function<std::uint32_t(int, int)> cells(int w, int h, int cols, int filled, std::uint32_t gutter)
{
    return [=](int x, int y) {
        const int cell = (y / h) * cols + x / w;
        const bool inset = x % w >= 1 && x % w < w - 1 && y % h >= 1 && y % h < h - 1;
        return inset && cell < filled ? ink : gutter;
    };
}

TEST(GridGuess, FindsStripsAndGutteredGrids)
{
    const std::vector<Case> cases = {
        {"horizontal strip", 48, 16, [](int, int) { return ink; }, TileGrid{16, 16, 3}},
        {"vertical strip", 8, 40, [](int, int) { return ink; }, TileGrid{8, 8, 5}},
        {"keyed gutters, last cell empty", 30, 24, cells(10, 12, 3, 5, key), TileGrid{10, 12, 5}},
        {"transparent gutters", 36, 20, cells(12, 10, 3, 6, clear), TileGrid{12, 10, 6}},
        {"one row of guttered tiles", 33, 7, cells(11, 7, 3, 3, key), TileGrid{11, 7, 3}},
        // A sprite with a gap inside keeps its cell: no finer grid has its lines on empty columns.
        {"gap inside a sprite", 20, 9,
         [](int x, int y) { return (x % 10 == 0 || x % 10 == 3 || x % 10 == 9 || y == 0 || y == 8) ? key : ink; },
         TileGrid{10, 9, 2}},
        {"no gutter", 30, 20, [](int x, int y) { return 0xFF000000u | std::uint32_t(x * 7 + y); }, std::nullopt},
        {"all empty", 30, 20, [](int, int) { return key; }, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> pixels(std::size_t(c.width * c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                pixels[std::size_t(y * c.width + x)] = c.pixel(x, y);
        const std::optional<TileGrid> grid =
            guessGrid(SheetPixels{pixels.data(), c.width, c.height, c.width, key & 0xFFFFFFu});
        ASSERT_EQ(grid.has_value(), c.expected.has_value()) << c.name;
        if (grid) {
            EXPECT_EQ(grid->tileWidth, c.expected->tileWidth) << c.name;
            EXPECT_EQ(grid->tileHeight, c.expected->tileHeight) << c.name;
            EXPECT_EQ(grid->frameCount, c.expected->frameCount) << c.name;
        }
    }
}

}  // namespace
