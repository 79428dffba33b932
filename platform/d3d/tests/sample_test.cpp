// Point samples along a texel row against what they promise: each the texel whose square holds
// the sample position, clamped to the rectangle, for every step the runs of one texel split
// differently (magnified, near 1:1, minified, mirrored) and starts off and on the rectangle.

#include "raster/sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vexil::d3d::raster {
namespace {

TEST(SamplePointTest, EverySampleIsTheTexelUnderItsPositionClampedToTheRectangle)
{
    constexpr int width = 12, height = 3;
    auto made = PixelBuffer::create(width, height, D3DFMT_A8R8G8B8, width);
    ASSERT_TRUE(made.ok);
    const std::shared_ptr<PixelBuffer> texture = made.value;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t texel = 0xFF000000u | std::uint32_t(y) << 8 | std::uint32_t(x);
            std::memcpy(texture->row(y) + 4 * x, &texel, 4);
        }
    // Texels 2 to 9 of row 1 may be read.
    SampleLine line;
    line.texture = texture.get();
    line.left = 2;
    line.right = 10;
    line.top = 1;
    line.bottom = 2;
    line.v = 1 * kTexelOne;

    // clang-format off
    const std::int64_t steps[] = {kTexelOne / 16, kTexelOne / 16 + 1, kTexelOne / 3, kTexelOne / 2 - 1,
                                  kTexelOne / 2, kTexelOne / 2 + 1, kTexelOne, 3 * kTexelOne / 2, -kTexelOne / 5};
    const std::int64_t starts[] = {2 * kTexelOne, 2 * kTexelOne + 1, 5 * kTexelOne - kTexelHalf - 1,
                                   -3 * kTexelOne + 123, 11 * kTexelOne + 77};
    // clang-format on
    for (const std::int64_t du : steps)
        for (const std::int64_t u : starts)
            for (const int count : {1, 7, 64, 301}) {
                line.u = u;
                line.du = du;
                std::vector<std::uint32_t> samples(std::size_t(count) + 1, 0xDEADBEEFu);
                samplePoint(line, count, samples.data());
                for (int i = 0; i < count; ++i) {
                    // Positions are measured from texel centres: half a texel on is the square's edge.
                    const std::int64_t position = u + kTexelHalf + i * du;
                    const std::int64_t x = std::clamp<std::int64_t>(position >> kTexelFractionBits, 2, 9);
                    ASSERT_EQ(samples[std::size_t(i)], 0xFF000100u | std::uint32_t(x))
                        << "step " << du << " start " << u << " sample " << i;
                }
                EXPECT_EQ(samples[std::size_t(count)], 0xDEADBEEFu) << "written past the count";
            }
}

}  // namespace
}  // namespace vexil::d3d::raster
