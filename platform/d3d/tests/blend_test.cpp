// The blending loops against the arithmetic they promise, on every length and alignment the
// vector loops split differently.

#include "raster/blend.h"
#include "raster/blend_kernels.h"
#include "raster/modulation_step.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace vexil::d3d::raster {
namespace {

// Channel 0 is the lowest byte (blue) and 3 the highest (alpha): channel(0x80FF4010, 2) is 0xFF,
// the red byte.
std::uint32_t channel(std::uint32_t pixel, int c)
{
    return (pixel >> (8 * c)) & 0xFF;
}

// Rounds to nearest for whole numbers: 127 gives 254 / 255 = 0 and 128 gives 255 / 255 = 1. As 255
// is odd, there is no exact half to decide about.
std::uint32_t roundDiv255(std::uint32_t x)
{
    return (x + 127) / 255;
}

// result = min(255, round((s * fs + d * fd) / 255)) per channel, after s = round(texel * colour / 255).
std::uint32_t expected(std::uint32_t texel, std::uint32_t target, std::uint32_t color, D3DBLEND sourceFactor,
                       D3DBLEND destinationFactor, bool opaqueTarget)
{
    // The unused byte counts as alpha 255, so INVDESTALPHA yields 0 on such a target whatever the
    // byte held.
    if (opaqueTarget)
        target |= 0xFF000000u;
    std::uint32_t s[4], d[4];
    for (int c = 0; c < 4; ++c) {
        s[c] = roundDiv255(channel(texel, c) * channel(color, c));
        d[c] = channel(target, c);
    }
    // Gives a factor as 0 to 255 for one channel. Source alpha is taken after modulation, so the
    // colour's alpha also weakens the blend. A factor missing here fails the test instead of
    // passing with a wrong expectation.
    auto factor = [&](D3DBLEND f, int c) -> std::uint32_t {
        if (f == D3DBLEND_ZERO)
            return 0;
        if (f == D3DBLEND_ONE)
            return 255;
        if (f == D3DBLEND_SRCALPHA)
            return s[3];
        if (f == D3DBLEND_INVSRCALPHA)
            return 255 - s[3];
        if (f == D3DBLEND_DESTCOLOR)
            return d[c];
        if (f == D3DBLEND_INVDESTALPHA)
            return 255 - d[3];
        ADD_FAILURE() << "factor not covered here";
        return 0;
    };
    std::uint32_t result = 0;
    for (int c = 0; c < 4; ++c) {
        // The two products are summed before the single rounding; rounding them apart could differ
        // by one. With both factors at 255 and both channels at 255 the sum is 130050, which
        // divides to 510 and is cut to 255.
        const std::uint32_t v = roundDiv255(s[c] * factor(sourceFactor, c) + d[c] * factor(destinationFactor, c));
        result |= std::min<std::uint32_t>(v, 255) << (8 * c);
    }
    return opaqueTarget ? result | 0xFF000000u : result;
}

struct Data {
    std::vector<std::uint32_t> texels = std::vector<std::uint32_t>(70);
    std::vector<std::uint32_t> targets = std::vector<std::uint32_t>(70);
};

Data testData()
{
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::uint32_t> any;
    Data data;
    for (std::size_t i = 0; i < data.texels.size(); ++i) {
        data.texels[i] = any(random);
        data.targets[i] = any(random);
    }
    // Fully transparent and fully opaque runs take shortcuts in the vector loops; a run where
    // every other texel is transparent must not. The opaque run keeps its texels' colours, so
    // that a shortcut that takes the wrong ones shows, and is long enough to hold eight aligned
    // pixels at every start.
    std::fill(data.texels.begin() + 8, data.texels.begin() + 16, 0x00FFFFFFu);
    for (std::size_t i = 16; i < 33; ++i)
        data.texels[i] |= 0xFF000000u;
    for (std::size_t i = 33; i < 49; ++i)
        data.texels[i] = i % 2 ? data.texels[i] & 0x00FFFFFFu : data.texels[i] | 0x01000000u;
    return data;
}

// Runs a loop over every length and start the vector loops split differently (the target's
// start, and the texels' apart from it) and compares each pixel with the arithmetic; pixels
// outside the span stay as they were.
void checkLoop(SpanBlender blend, const BlendParams& params, D3DFORMAT format, const std::string& what)
{
    ASSERT_NE(blend, nullptr) << what;
    const Data data = testData();
    for (int offset : {0, 1, 2, 3})
        for (int texelShift : {0, 1})
            for (int count : {0, 1, 3, 4, 5, 8, 9, 17, 64}) {
                // An X8R8G8B8 target always holds 0xFF in its X byte.
                std::vector<std::uint32_t> out = data.targets;
                if (format == D3DFMT_X8R8G8B8)
                    for (std::uint32_t& pixel : out)
                        pixel |= 0xFF000000u;
                const std::vector<std::uint32_t> before = out;
                blend(data.texels.data() + offset + texelShift, reinterpret_cast<std::uint8_t*>(out.data() + offset),
                      count, params);
                for (std::size_t at = 0; at < out.size(); ++at) {
                    const int i = int(at);
                    const bool drawn = i >= offset && i < offset + count;
                    const std::uint32_t want = drawn ? expected(data.texels[at + std::size_t(texelShift)], before[at],
                                                                params.color, params.source, params.destination,
                                                                format == D3DFMT_X8R8G8B8)
                                                     : before[at];
                    ASSERT_EQ(out[at], want)
                        << what << " colour " << std::hex << params.color << std::dec << " offset " << offset
                        << " texels " << texelShift << " count " << count << " pixel " << i;
                }
            }
}

// Opaque white leaves a texel as it is, which lets a loop skip modulation; the other two change
// the texel, alpha included.
const std::uint32_t kColors[] = {0xFFFFFFFFu, 0x80FF4010u, 0x3C9AE107u};

TEST(BlendLoopTest, EveryChosenLoopComputesTheSameArithmetic)
{
    const std::pair<D3DBLEND, D3DBLEND> modes[] = {
        {D3DBLEND_ONE, D3DBLEND_ZERO},         {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE},     {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO},
        {D3DBLEND_ONE, D3DBLEND_INVDESTALPHA},
    };
    for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
        for (const auto& [source, destination] : modes)
            for (std::uint32_t color : kColors) {
                // The params come back with the loop and are handed on unchanged, both to the loop
                // and to the expected arithmetic.
                const BlendChoice choice = chooseSpanBlender(format, TRUE, source, destination, color);
                checkLoop(choice.blend, choice.params, format,
                          "format " + std::to_string(format) + " factors " + std::to_string(source) + ", " +
                              std::to_string(destination));
            }
}

// Runs every fast loop the processor can run, at every vector width, on each colour.
void checkEveryWidth(const std::vector<std::uint32_t>& colors)
{
    const std::tuple<FastBlend, D3DBLEND, D3DBLEND> modes[] = {
        {FastBlend::copy, D3DBLEND_ONE, D3DBLEND_ZERO},
        {FastBlend::over, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {FastBlend::add, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    };
    int widthsRun = 0;
    for (VectorWidth width : {VectorWidth::sse2, VectorWidth::avx2}) {
        if (!canRun(width))
            continue;
        ++widthsRun;
        for (D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
            for (const auto& [mode, source, destination] : modes)
                for (std::uint32_t color : colors) {
                    const SpanBlender blend =
                        fastSpanBlender(mode, color != 0xFFFFFFFFu, format == D3DFMT_X8R8G8B8, width);
                    checkLoop(blend, {color, source, destination}, format,
                              "width " + std::to_string(int(width)) + " mode " + std::to_string(int(mode)));
                }
    }
    EXPECT_GE(widthsRun, 1);
}

TEST(BlendLoopTest, EveryVectorWidthComputesTheSameArithmetic)
{
    checkEveryWidth(std::vector<std::uint32_t>(std::begin(kColors), std::end(kColors)));
}

// The loops modulate through a step found for each colour channel value: every value of every
// channel, in colours whose channels differ.
TEST(BlendLoopTest, EveryVectorWidthModulatesByEveryChannelValue)
{
    std::vector<std::uint32_t> colors;
    for (std::uint32_t v = 0; v < 256; ++v)
        colors.push_back((255 - v) << 24 | ((v * 13 + 5) & 0xFF) << 16 | ((v * 7 + 3) & 0xFF) << 8 | v);
    checkEveryWidth(colors);
}

// A pixel that is drawn on an X8R8G8B8 target gets 0xFF in its X byte, whatever the byte held
// (fully transparent texels leave the target alone, so every texel here has some alpha).
TEST(BlendLoopTest, EveryVectorWidthSetsTheXByteOfADrawnPixel)
{
    Data data = testData();
    for (std::uint32_t& texel : data.texels)
        texel |= 0x01000000u;
    for (std::uint32_t& pixel : data.targets)
        pixel &= 0x00FFFFFFu;
    const std::tuple<FastBlend, D3DBLEND, D3DBLEND> modes[] = {
        {FastBlend::copy, D3DBLEND_ONE, D3DBLEND_ZERO},
        {FastBlend::over, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {FastBlend::add, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    };
    for (VectorWidth width : {VectorWidth::sse2, VectorWidth::avx2}) {
        if (!canRun(width))
            continue;
        for (const auto& [mode, source, destination] : modes)
            for (std::uint32_t color : kColors) {
                const SpanBlender blend = fastSpanBlender(mode, color != 0xFFFFFFFFu, true, width);
                std::vector<std::uint32_t> out = data.targets;
                blend(data.texels.data(), reinterpret_cast<std::uint8_t*>(out.data()), 64,
                      {color, source, destination});
                for (std::size_t i = 0; i < 64; ++i)
                    ASSERT_EQ(out[i], expected(data.texels[i], data.targets[i], color, source, destination, true))
                        << "width " << int(width) << " mode " << int(mode) << " colour " << std::hex << color
                        << std::dec << " pixel " << i;
            }
    }
}

// A target that does not start on a pixel boundary (no render target does) is still blended
// exactly, by the loop that makes no aligned access.
TEST(BlendLoopTest, ATargetOffAPixelBoundaryIsBlendedExactly)
{
    const Data data = testData();
    for (VectorWidth width : {VectorWidth::sse2, VectorWidth::avx2}) {
        if (!canRun(width))
            continue;
        for (const FastBlend mode : {FastBlend::copy, FastBlend::over, FastBlend::add}) {
            const auto [source, destination] = mode == FastBlend::copy ? std::pair{D3DBLEND_ONE, D3DBLEND_ZERO}
                                               : mode == FastBlend::over
                                                   ? std::pair{D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}
                                                   : std::pair{D3DBLEND_SRCALPHA, D3DBLEND_ONE};
            const std::uint32_t color = kColors[1];
            std::vector<std::uint8_t> bytes(4 * 64 + 1);
            std::memcpy(bytes.data() + 1, data.targets.data(), 4 * 64);
            fastSpanBlender(mode, true, false, width)(data.texels.data(), bytes.data() + 1, 64,
                                                      {color, source, destination});
            for (std::size_t i = 0; i < 64; ++i) {
                std::uint32_t pixel;
                std::memcpy(&pixel, bytes.data() + 1 + 4 * i, 4);
                ASSERT_EQ(pixel, expected(data.texels[i], data.targets[i], color, source, destination, false))
                    << "width " << int(width) << " mode " << int(mode) << " pixel " << i;
            }
        }
    }
}

TEST(ModulationStepTest, EveryMultiplierGivesTheRoundedProductForEveryTexelValue)
{
    const auto& multipliers = modulationMultipliers();
    for (std::uint32_t k = 0; k < 256; ++k) {
        const std::uint32_t multiplier = multipliers[k];
        for (std::uint32_t t = 0; t < 256; ++t) {
            const std::uint32_t high = ((t + kModulationWiden) * multiplier) >> 16;
            ASSERT_EQ(high - (multiplier >> 1), roundDiv255(t * k)) << "k " << k << " t " << t;
        }
    }
}

TEST(ModulationStepTest, EveryAlphaLaneHoldsTheRoundedProductForEveryTexelAlpha)
{
    for (std::uint32_t k = 0; k < 256; ++k) {
        const auto& lanes = modulatedAlphaLanes(k);
        for (std::uint32_t a = 0; a < 256; ++a)
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_EQ((lanes[a] >> (16 * lane)) & 0xFFFF, roundDiv255(a * k)) << "k " << k << " a " << a;
    }
}

TEST(BlendLoopTest, BlendingOffGivesTheModulatedTexel)
{
    // ZERO and ONE would leave the white target untouched if they were applied, so a changed
    // target shows that the factors are ignored when blending is off.
    const BlendChoice choice = chooseSpanBlender(D3DFMT_A8R8G8B8, FALSE, D3DBLEND_ZERO, D3DBLEND_ONE, 0xFF808080u);
    ASSERT_NE(choice.blend, nullptr);
    std::uint32_t texel = 0x40FF8000u, target = 0xFFFFFFFFu;
    choice.blend(&texel, reinterpret_cast<std::uint8_t*>(&target), 1, choice.params);
    // Per channel: 0x40 * 0xFF / 255 = 0x40, 0xFF * 0x80 / 255 = 0x80, and 0x80 * 0x80 = 16384,
    // which rounds to 64 = 0x40 after division. The blue byte stays 0.
    EXPECT_EQ(target, 0x40804000u);
}

TEST(BlendLoopTest, InvalidFactorsAndTargetsHaveNoLoop)
{
    // The refusals cover a factor below the enumeration, one above its last value 13, a "both"
    // factor in the destination place, where it has no meaning, and a depth format as the target.
    EXPECT_EQ(chooseSpanBlender(D3DFMT_A8R8G8B8, TRUE, 0, D3DBLEND_ONE, 0xFFFFFFFFu).blend, nullptr);
    EXPECT_EQ(chooseSpanBlender(D3DFMT_A8R8G8B8, TRUE, D3DBLEND_ONE, 14, 0xFFFFFFFFu).blend, nullptr);
    EXPECT_EQ(chooseSpanBlender(D3DFMT_A8R8G8B8, TRUE, D3DBLEND_ONE, D3DBLEND_BOTHSRCALPHA, 0xFFFFFFFFu).blend,
              nullptr);
    EXPECT_EQ(chooseSpanBlender(D3DFMT_D16, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, 0xFFFFFFFFu).blend, nullptr);
}

}  // namespace
}  // namespace vexil::d3d::raster
