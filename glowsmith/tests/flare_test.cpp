/*
 * Checks the glow computation pixel by pixel against reference, a slow and direct version of the
 * same formula. The fixed table pins known levels, so that a mistake shared by both versions would
 * still show there. The other tests vary the size, the settings, the thread count and what the
 * bitmap held before, and ask for exact equality. For that reason reference must round at the same
 * steps as GenerateFlare: a change of a float or long double in either one can break the tests.
 */
#include "flare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace vexil::glowsmith;
using vexil::bitmap::Dib;

namespace {

// The computation step by step as it is defined, without the mirroring across the diagonal:
// the oracle for the fast path. `raw` receives the level before the cap, per pixel, when given.
Dib reference(const FlareInputs& in, std::vector<int>* raw = nullptr)
{
    // The size must be even: the loops fill the top-left quarter of n by n pixels and mirror it.
    const int w = in.size;
    const int n = w / 2;
    Dib out(w, w);
    // Pixels outside the circle, and the three mirrored quarters, keep -1, which can never count
    // as above the cap.
    if (raw)
        raw->assign(static_cast<std::size_t>(w) * w, -1);
    const FlareProfile p = flareProfile(in.p1, in.p2);
    const float inv = static_cast<float>(1.0L / n);
    const std::uint32_t bg = backgroundPixel(in.background);
    for (int r = 0; r < n; ++r) {
        // Distances run from the picture's centre to the pixel's centre, in units of the
        // half-width. At size 64, row 31 gives (31.5 - 32) / 32 = -0.015625 and row 0 gives
        // -0.984375.
        const long double dy = (r + 0.5L - n) * inv;
        // The row's square is rounded to float before the column's is added, and the sum is
        // rounded again. The order matters for bit equality.
        const float dy2 = static_cast<float>(dy * dy);
        for (int c = 0; c < n; ++c) {
            const long double dx = (c + 0.5L - n) * inv;
            const float d2 = static_cast<float>(dx * dx + dy2);
            std::uint32_t pixel = bg;
            // The half-pixel offset keeps d2 above 0 and this test keeps it below 1, so both
            // logarithms are finite. At size 64 the corner pixel has d2 of about 1.94 and stays
            // background.
            if (d2 < 1.0f) {
                const long double x = d2;
                // This is s * x^a * (1 - x)^b. With a = b = 1, s = 3.96 and x = 0.4946 it gives
                // 0.9899, and times 256, cut to an integer, the level 253.
                const float g = static_cast<float>(expl(p.a * logl(x)) * expl(p.b * logl(1.0L - x)) * p.s);
                int level = static_cast<int>(static_cast<long double>(g) * 256);
                if (raw)
                    (*raw)[static_cast<std::size_t>(r) * w + c] = level;
                level = std::min(level, 255);
                if (in.invert)
                    level = 255 - level;
                pixel = static_cast<std::uint32_t>(level) * 0x010101u;
            }
            // Each computed pixel goes to four places: at size 64, row 0 and column 5 also fill
            // (63, 5), (0, 58) and (63, 58).
            out.scanLine(r)[c] = pixel;
            out.scanLine(w - 1 - r)[c] = pixel;
            out.scanLine(r)[w - 1 - c] = pixel;
            out.scanLine(w - 1 - r)[w - 1 - c] = pixel;
        }
    }
    return out;
}

Dib generated(const FlareInputs& in)
{
    Dib dib;
    GenerateFlare(in, dib);
    return dib;
}

// Reads the lowest byte, blue, which stands for the level only where the pixel is grey.
int level(const Dib& dib, int row, int column)
{
    return static_cast<int>(dib.scanLine(row)[column] & 0xFF);
}

struct PixelCheck {
    int row, column, level;
};

// Levels read along one row from `fromColumn` toward column 0.
std::vector<PixelCheck> rowLevels(int row, int fromColumn, std::vector<int> levels)
{
    // Step i lands on column fromColumn - i, so 32 levels from column 31 end at column 0.
    std::vector<PixelCheck> checks;
    for (int i = 0; i < static_cast<int>(levels.size()); ++i)
        checks.push_back({row, fromColumn - i, levels[static_cast<std::size_t>(i)]});
    return checks;
}

struct TableCase {
    std::string name;
    FlareInputs inputs;
    // At -1 the values of m and s are not compared either.
    int peakSample = -1;  // -1: not checked
    float m = 0, s = 0;
    std::vector<PixelCheck> pixels;
    // Such a case is also run through reference to find the pixels where the cap acts.
    bool capped = false;  // some level before the cap exceeds 255
};

}  // namespace

TEST(FlareSynthesis, DocumentedLevelsComeOutExactly)
{
    // clang-format off
    const std::vector<TableCase> cases = {
        {"initial inputs at 64", {64, 1, 30, false, 0}, 1, 0.99137f, 0.99862f,
         rowLevels(31, 31, {253, 253, 252, 251, 249, 247, 244, 240, 236, 232, 227, 222, 216, 209, 202, 195,
                            187, 178, 169, 160, 150, 140, 129, 117, 105, 93, 80, 66, 52, 38, 23, 7})},
        {"A = B = 1 at 64", {64, 30, 30, false, 0}, 500, 0.25f, 3.96f,
         {{31, 31, 0}, {32, 32, 0}, {31, 9, 253}, {31, 0, 30}}},
        {"inverted centre at 64", {64, 1, 30, true, 0}, -1, 0, 0,
         {{31, 31, 2}, {31, 32, 2}, {32, 31, 2}, {32, 32, 2}, {31, 0, 255 - 7}}},
        {"initial inputs at 256", {256, 1, 30, false, 0}, 1, 0.99137f, 0.99862f,
         {{127, 127, 252}, {128, 128, 252}, {127, 128, 252}, {128, 127, 252},
          {127, 126, 253}, {127, 129, 253}, {127, 0, 1}, {127, 255, 1}}},
        {"peak between samples, P1 189 P2 1 at 256", {256, 189, 1, false, 0}, -1, 0, 0, {}, true},
        {"peak between samples, P1 4 P2 190 at 64", {64, 4, 190, false, 0}, -1, 0, 0, {}, true},
        {"peak between samples, inverted", {256, 189, 1, true, 0}, -1, 0, 0, {}, true},
    };
    // clang-format on

    for (const TableCase& tc : cases) {
        SCOPED_TRACE(tc.name);
        if (tc.peakSample >= 0) {
            const FlareProfile p = flareProfile(tc.inputs.p1, tc.inputs.p2);
            EXPECT_EQ(p.peakSample, tc.peakSample);
            EXPECT_NEAR(p.m, tc.m, 1e-5);
            EXPECT_NEAR(p.s, tc.s, 1e-5);
        }
        const Dib dib = generated(tc.inputs);
        for (const PixelCheck& px : tc.pixels)
            EXPECT_EQ(level(dib, px.row, px.column), px.level) << "row " << px.row << ", column " << px.column;
        // The levels are grey: blue, green and red alike, nothing in the fourth byte.
        for (const PixelCheck& px : tc.pixels)
            EXPECT_EQ(dib.scanLine(px.row)[px.column], static_cast<std::uint32_t>(px.level) * 0x010101u);

        if (tc.capped) {
            std::vector<int> raw;
            reference(tc.inputs, &raw);
            int over = 0;
            const int n = tc.inputs.size / 2;
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                    if (raw[static_cast<std::size_t>(r) * tc.inputs.size + c] > 255) {
                        // Counted so that the case cannot pass without testing anything: if no
                        // level went over 255, the comparison below would never run.
                        ++over;
                        EXPECT_EQ(level(dib, r, c), tc.inputs.invert ? 0 : 255) << r << "," << c;
                    }
            EXPECT_GT(over, 0) << "the case no longer reaches the cap";
        }
    }
}

TEST(FlareSynthesis, EveryPixelWrittenSymmetricCornersBackgroundAndEqualToTheStepByStepResult)
{
    // The size 0 is a placeholder; the loop puts the real size into its own copy.
    const FlareInputs settings[] = {
        {0, 1, 30, false, 0x000000},   {0, 1, 30, true, 0x0000FF},     {0, 30, 30, false, 0x00FFFFFF},
        {0, 200, 1, true, 0x00336699}, {0, 1, 200, false, 0x00010203}, {0, 189, 1, false, 0x00808080},
    };
    for (int size : {64, 128, 256, 512}) {
        for (FlareInputs in : settings) {
            in.size = size;
            SCOPED_TRACE("size " + std::to_string(size) + " P1 " + std::to_string(in.p1) + " P2 " +
                         std::to_string(in.p2) + (in.invert ? " inverted" : ""));
            // Left over from an earlier image: a value the computation never produces.
            Dib dib(size, size);
            dib.fill(0xEE123456u);
            GenerateFlare(in, dib);

            ASSERT_EQ(dib.width(), size);
            ASSERT_EQ(dib.height(), size);
            ASSERT_TRUE(dib == reference(in));

            const std::uint32_t bg = backgroundPixel(in.background);
            const int last = size - 1;
            EXPECT_EQ(dib.scanLine(0)[0], bg);
            EXPECT_EQ(dib.scanLine(0)[last], bg);
            EXPECT_EQ(dib.scanLine(last)[0], bg);
            EXPECT_EQ(dib.scanLine(last)[last], bg);
            for (int r = 0; r < size; ++r)
                for (int c = 0; c < size; ++c) {
                    const std::uint32_t px = dib.scanLine(r)[c];
                    // The top byte must be zero in background pixels as well as in the glow, which
                    // also shows that nothing of the 0xEE fill remains.
                    ASSERT_EQ(px >> 24, 0u) << r << "," << c;
                    ASSERT_EQ(px, dib.scanLine(last - r)[c]) << r << "," << c;
                    ASSERT_EQ(px, dib.scanLine(r)[last - c]) << r << "," << c;
                }
        }
    }
}

TEST(FlareSynthesis, BackgroundColorSwapsRedAndBlue)
{
    EXPECT_EQ(backgroundPixel(0x000000FF), 0x00FF0000u);  // red
    EXPECT_EQ(backgroundPixel(0x0000FF00), 0x0000FF00u);  // green
    EXPECT_EQ(backgroundPixel(0x00FF0000), 0x000000FFu);  // blue
    EXPECT_EQ(backgroundPixel(0x00336699), 0x00996633u);
    EXPECT_EQ(generated({64, 1, 30, false, 0x00336699}).scanLine(0)[0], 0x00996633u);
}

TEST(FlareSynthesis, InvertComplementsInsideTheCircleOnly)
{
    // The background becomes 0x00604020, which is not grey, so no glow pixel can be mistaken for
    // it when the inside is counted.
    const FlareInputs plain{128, 7, 45, false, 0x00204060};
    FlareInputs inverted = plain;
    inverted.invert = true;
    const Dib a = generated(plain);
    const Dib b = generated(inverted);
    const std::uint32_t bg = backgroundPixel(plain.background);
    int inside = 0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i) {
        if (a.pixels()[i] == bg && b.pixels()[i] == bg)
            continue;
        ++inside;
        // A level of 253 must turn into 2, in all three colour bytes alike.
        ASSERT_EQ(b.pixels()[i], (255 - (a.pixels()[i] & 0xFF)) * 0x010101u) << i;
    }
    // The inscribed circle covers about pi/4 of the square.
    EXPECT_NEAR(inside / double(a.pixels().size()), 0.785, 0.01);
}

TEST(FlareSynthesis, ASizeChangeRewritesTheWholeBitmap)
{
    // One bitmap serves all the steps, shrinking and growing, so pixels left from the size before
    // would show up in the comparison.
    Dib dib;
    const FlareInputs steps[] = {
        {512, 30, 30, true, 0x00FFFFFF}, {64, 1, 30, false, 0},  {256, 100, 3, false, 0x000000FF},
        {128, 1, 30, true, 0x0000FF00},  {512, 1, 30, false, 0},
    };
    for (const FlareInputs& in : steps) {
        GenerateFlare(in, dib);
        ASSERT_TRUE(dib == reference(in)) << "size " << in.size;
    }
}

TEST(FlareSynthesis, RowsInParallelGiveTheSamePictureBitForBit)
{
    // Power-of-two halves take the mirrored triangle, the others the whole quadrant; three threads
    // split the rows unevenly.
    for (const int size : {6, 1024, 1030}) {
        for (const int threads : {2, 3}) {
            SCOPED_TRACE(std::to_string(size) + " on " + std::to_string(threads) + " threads");
            const FlareInputs inputs{size, 17, 45, true, 0x00336699};
            Dib alone, shared;
            // The bitmap gets its size first so that the fill reaches every pixel; the fill's
            // nonzero top byte exposes a row that no thread wrote.
            shared.setWidth(size);
            shared.setHeight(size);
            shared.fill(0xDEADBEEF);
            GenerateFlare(inputs, alone, 1);
            GenerateFlare(inputs, shared, threads);
            ASSERT_TRUE(std::ranges::equal(alone.pixels(), shared.pixels()));
        }
    }
}

TEST(FlareSynthesis, TheLargeSizesMirroredAcrossTheDiagonalAreTheStepByStepResult)
{
    // Above a half-width of 2048, and at one that is not a power of two, the two sums of a pixel
    // and its mirror across the diagonal round differently in places: those are evaluated apart.
    for (const int size : {4098, 8192}) {
        SCOPED_TRACE(size);
        const int n = size / 2;
        const float inv = static_cast<float>(1.0L / n);
        // Follows the rounding in reference: only the row's square is rounded on its own, so
        // swapping row and column can change the last bit of the sum.
        const auto d2 = [&](int row, int column) {
            const long double dx = (column + 0.5L - n) * inv, dy = (row + 0.5L - n) * inv;
            return static_cast<float>(dx * dx + static_cast<float>(dy * dy));
        };
        int apart = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < r; ++c)
                apart += d2(r, c) != d2(c, r);
        EXPECT_GT(apart, 1000) << "the size does not test the mirror's exceptions";

        const FlareInputs inputs{size, 3, 70, false, 0x00102030};
        // At 8192 each picture takes 256 MiB, so this test holds two of them, 512 MiB, at once.
        const Dib expected = reference(inputs);
        Dib dib;
        GenerateFlare(inputs, dib, 3);
        ASSERT_TRUE(dib == expected);
    }
}
