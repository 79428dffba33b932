// Guessing the grid from a sheet's pixels: generated sheets of every layout, and the demo sheet.

#include "grid_guess.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using vexil::viewer::guessGrid;
using vexil::viewer::SheetPixels;
using vexil::viewer::TileGrid;

namespace {

constexpr std::uint32_t key = 0xFFFF00FFu, clear = 0x00000000u, ink = 0xFF336699u;

using PixelFunction = std::function<std::uint32_t(int, int)>;

// A generated sheet: `cols` x `rows` tiles of w x h after `margin` lines, `spacing` apart, a border
// as wide as the margin after the last; `filled` tiles, row by row, hold ink inset by `inset`
// pixels on every side; everything else is `gutter`.
struct Layout {
    int cols, rows, w, h, margin = 0, spacing = 0, inset = 0, filled = -1;
    std::uint32_t gutter = key;

    int width() const { return 2 * margin + cols * w + (cols - 1) * spacing; }
    int height() const { return 2 * margin + rows * h + (rows - 1) * spacing; }
    PixelFunction pixel() const
    {
        return [l = *this](int x, int y) {
            const int px = x - l.margin, py = y - l.margin;
            if (px < 0 || py < 0)
                return l.gutter;
            const int col = px / (l.w + l.spacing), row = py / (l.h + l.spacing);
            const int ix = px % (l.w + l.spacing), iy = py % (l.h + l.spacing);
            const bool inside = col < l.cols && row < l.rows && ix >= l.inset && ix < l.w - l.inset && iy >= l.inset &&
                                iy < l.h - l.inset;
            const int cell = row * l.cols + col;
            return inside && (l.filled < 0 || cell < l.filled) ? ink : l.gutter;
        };
    }
};

struct Case {
    const char* name;
    int width, height;
    PixelFunction pixel;
    std::optional<TileGrid> expected;
};

Case generated(const char* name, const Layout& l, std::optional<TileGrid> expected)
{
    return {name, l.width(), l.height(), l.pixel(), expected};
}

std::optional<TileGrid> guess(const std::vector<std::uint32_t>& pixels, int width, int height)
{
    return guessGrid(SheetPixels{pixels.data(), width, height, width, key & 0xFFFFFFu});
}

std::string describe(const std::optional<TileGrid>& grid)
{
    if (!grid)
        return "No tile grid found";
    return std::to_string(grid->tileWidth) + " x " + std::to_string(grid->tileHeight) + " x " +
           std::to_string(grid->frameCount) + ", margin " + std::to_string(grid->margin) + ", spacing " +
           std::to_string(grid->spacing);
}

TEST(GridGuess, FindsStripsGridsGuttersAndBorders)
{
    const std::vector<Case> cases = {
        {"opaque horizontal strip", 48, 16, [](int, int) { return ink; }, TileGrid{16, 16, 3}},
        {"opaque vertical strip", 8, 40, [](int, int) { return ink; }, TileGrid{8, 8, 5}},
        generated("strip of padded sprites", {4, 1, 32, 32, 0, 0, 4}, TileGrid{32, 32, 4}),
        // The square strip rule used to make two tiles of 64 of it.
        generated("4 x 2 grid of 32", {4, 2, 32, 32, 0, 0, 3}, TileGrid{32, 32, 8}),
        generated("3 x 3 grid of 16", {3, 3, 16, 16, 0, 0, 2, -1, clear}, TileGrid{16, 16, 9}),
        generated("4 x 2, seven frames", {4, 2, 16, 16, 0, 0, 2, 7}, TileGrid{16, 16, 7}),
        // Equal halves used to fit these, gutters and all.
        generated("gutters between", {4, 2, 16, 16, 0, 2}, TileGrid{16, 16, 8, 0, 2}),
        generated("gutters around", {3, 2, 12, 12, 1, 1}, TileGrid{12, 12, 6, 1, 1}),
        generated("a border, gaps of one", {3, 2, 10, 10, 3, 1, 0, -1, clear}, TileGrid{10, 10, 6, 3, 1}),
        generated("non-square tiles with gutters", {3, 2, 24, 16, 0, 2}, TileGrid{24, 16, 6, 0, 2}),
        generated("one row of padded tiles", {3, 1, 11, 7, 0, 0, 1}, TileGrid{11, 7, 3}),
        // A sprite with a gap inside keeps its cell: no finer grid has its lines on empty columns.
        {"gap inside a sprite", 20, 9,
         [](int x, int y) { return (x % 10 == 0 || x % 10 == 3 || x % 10 == 9 || y == 0 || y == 8) ? key : ink; },
         TileGrid{10, 9, 2}},
        {"no grid: no empty line", 30, 20, [](int x, int y) { return 0xFF000000u | std::uint32_t(x * 7 + y); },
         std::nullopt},
        generated("no grid: one sprite", {1, 1, 30, 20, 0, 0, 3}, std::nullopt),
        {"no grid: nothing", 48, 16, [](int, int) { return key; }, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> pixels(std::size_t(c.width * c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                pixels[std::size_t(y * c.width + x)] = c.pixel(x, y);
        EXPECT_EQ(describe(guess(pixels, c.width, c.height)), describe(c.expected)) << c.name;
    }
}

TEST(GridGuess, TheDemoSpinnerIsEightTilesOf64)
{
    const QString path = QStringLiteral(VEXIL_DEMO_DIR "/spinner.bmp");
    QImage sheet(path);
    ASSERT_FALSE(sheet.isNull()) << path.toStdString();
    sheet = sheet.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < sheet.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(sheet.constScanLine(y));
        pixels.insert(pixels.end(), row, row + sheet.width());
    }
    EXPECT_EQ(describe(guess(pixels, sheet.width(), sheet.height())), describe(TileGrid{64, 64, 8}));
}

}  // namespace
