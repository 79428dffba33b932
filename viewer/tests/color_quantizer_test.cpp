// The GIF export's palette: exact for few colours, at most the given count otherwise, the same
// for the same pixels whatever their order, and close to every pixel.

#include "color_quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

using vexil::viewer::ColorQuantizer;

namespace {

// Feeds made-up pictures to the quantizer and judges the palette by the error left in the worst
// pixel. Pixel lists come from a formula over the pixel's index; a helper adds them, builds the
// palette and looks the same pixels up again, and the tests hold the outcome against limits for
// size, exactness and error. Pixels go in before the build, and lookups come after it. The error
// between two colours is the largest difference in a single 8-bit channel, so 0x102030 against
// 0x112830 counts as 8.
int channelError(std::uint32_t a, std::uint32_t b)
{
    int worst = 0;
    for (int shift : {16, 8, 0})
        worst = std::max(worst, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return worst;
}

struct Outcome {
    std::vector<std::uint32_t> palette;
    bool exact = false;
    int worstError = 0;
};

Outcome quantize(const std::vector<std::uint32_t>& pixels, int maxColors = 255)
{
    ColorQuantizer quantizer(maxColors);
    quantizer.add(pixels.data(), pixels.size());
    quantizer.build();
    Outcome out;
    out.exact = quantizer.exact();
    for (const std::uint32_t p : pixels) {
        const int index = quantizer.indexOf(p);
        EXPECT_GE(index, 0);
        EXPECT_LT(std::size_t(index), quantizer.palette().size());
        out.worstError = std::max(out.worstError, channelError(p, quantizer.palette()[std::size_t(index)]));
    }
    out.palette = quantizer.palette();
    return out;
}

std::vector<std::uint32_t> pixels(int count, const std::function<std::uint32_t(int)>& colorAt)
{
    std::vector<std::uint32_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(colorAt(i));
    return out;
}

TEST(ColorQuantizer, PaletteSizeAndErrorByPicture)
{
    // Colours that share a 5-bit cell must stay apart while they are few.
    const auto neighbours =
        pixels(255, [](int i) { return 0x808000u + std::uint32_t(i % 8) * 0x10000u + std::uint32_t(i / 8); });
    // Red and green both run from 0 to 255 over a fixed blue, which makes 65536 different colours
    // and forces a reduction.
    const auto gradient =
        pixels(256 * 256, [](int i) { return std::uint32_t(i % 256) << 16 | std::uint32_t(i / 256) << 8 | 0x80u; });
    // Six bits for each channel, shifted up by two: 262144 colours, in steps of 4 from 0 to 252.
    const auto cube = pixels(64 * 64 * 64, [](int i) {
        return std::uint32_t(i >> 12 & 63) << 18 | std::uint32_t(i >> 6 & 63) << 10 | std::uint32_t(i & 63) << 2;
    });
    // 2048 dark pixels, 1952 light ones and 96 green ones.
    const auto flat = pixels(4096, [](int i) { return i < 2048 ? 0x102030u : i < 4000 ? 0xF0E0D0u : 0x00FF00u; });
    const struct {
        const char* picture;
        const std::vector<std::uint32_t>& pixels;
        int maxColors;
        bool exact;
        std::size_t entries;  // 0: at most maxColors, more than half of them
        int worstError;
    } cases[] = {
        {"255 colours in few cells", neighbours, 255, true, 255, 0},
        {"3 colours", flat, 255, true, 3, 0},
        {"a red-green gradient", gradient, 255, false, 0, 16},
        {"the colour cube", cube, 255, false, 0, 40},
    };
    for (const auto& c : cases) {
        const Outcome out = quantize(c.pixels, c.maxColors);
        EXPECT_EQ(out.exact, c.exact) << c.picture;
        // With a limit of 255 the second branch accepts 128 to 255 entries, so a palette that
        // leaves half its room unused fails too.
        if (c.entries)
            EXPECT_EQ(out.palette.size(), c.entries) << c.picture;
        else
            EXPECT_TRUE(out.palette.size() <= std::size_t(c.maxColors) &&
                        out.palette.size() > std::size_t(c.maxColors / 2))
                << c.picture << ": " << out.palette.size();
        EXPECT_LE(out.worstError, c.worstError) << c.picture;
        EXPECT_EQ(std::set<std::uint32_t>(out.palette.begin(), out.palette.end()).size(), out.palette.size())
            << c.picture << ": no entry twice";
    }
}

TEST(ColorQuantizer, TheFlatAreasKeepTheirColorWhenReduced)
{
    // Two entries for three colours: the big areas keep theirs exactly, the stray pixels go to the nearest.
    const auto flat = pixels(4096, [](int i) { return i < 2048 ? 0x102030u : i < 4000 ? 0xF0E0D0u : 0x20FF00u; });
    // The third colour has 96 pixels against 2048 and 1952. If it were averaged into the first
    // area's entry, the exact comparison with 0x102030 below would fail.
    ColorQuantizer quantizer(2);
    quantizer.add(flat.data(), flat.size());
    quantizer.build();
    EXPECT_EQ(quantizer.palette().size(), 2u);
    EXPECT_EQ(quantizer.palette()[std::size_t(quantizer.indexOf(0x102030u))], 0x102030u);
    EXPECT_NE(quantizer.indexOf(0x102030u), quantizer.indexOf(0xF0E0D0u));
}

TEST(ColorQuantizer, TheSamePixelsInAnotherOrderGiveTheSamePalette)
{
    // 200 colours fit the default limit of 255 and 5000 do not, so both the exact and the reduced
    // palette are compared. The multiplier is odd, so different values of i % colors stay
    // different in the low 24 bits and the colour counts hold: 100 pixels of each colour, or 4.
    for (const int colors : {200, 5000}) {
        std::vector<std::uint32_t> forward =
            pixels(20000, [&](int i) { return std::uint32_t(i % colors) * 2654435761u & 0xFFFFFFu; });
        std::vector<std::uint32_t> backward(forward.rbegin(), forward.rend());
        // The third run repeats the first, so a result that varied between runs on equal input
        // would show as well.
        const Outcome a = quantize(forward), b = quantize(backward), again = quantize(forward);
        EXPECT_EQ(a.palette, b.palette) << colors << " colours";
        EXPECT_EQ(a.palette, again.palette) << colors << " colours";
        EXPECT_EQ(a.exact, colors <= 255);
    }
}

}  // namespace
