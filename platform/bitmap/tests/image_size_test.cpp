// The one image-size check that the BMP decoder, the Qt picture readers and Dib share.

#include <vexil/bitmap/image_size.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace vexil::bitmap {
namespace {

TEST(ImageSize, CapsEachSideThenThePixelCountWithoutOverflow)
{
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    // The limits are inclusive: 20 x 50 is exactly 1000 pixels and passes. The case of 1001 x 1
    // needs wider side limits of its own, or it would be refused for its width before the pixel
    // count mattered.
    const ImageSizeLimits small{100, 50, 1000};
    // Sides of 2^32 pass these side limits, so only the count can refuse them. Their product is
    // 2^64, which wrapped to 64 bits would be 0 and look acceptable.
    const ImageSizeLimits unbounded{huge, huge, huge};
    struct Case {
        const char* name;
        std::int64_t width, height;
        ImageSizeLimits limits;
        std::int64_t pixels;  // when it fits
        std::string error;    // when it does not
    } cases[] = {
        {"empty", 0, 0, small, 0, ""},
        {"at the pixel limit", 20, 50, small, 1000, ""},
        {"one pixel over",
         1001,
         1,
         {2000, 2000, 1000},
         0,
         "The image is 1001 x 1 pixels, more than the limit of 1000 pixels"},
        {"too wide", 101, 1, small, 0, "The image is 101 x 1 pixels, larger than the limit of 100 x 50"},
        {"too high", 1, 51, small, 0, "The image is 1 x 51 pixels, larger than the limit of 100 x 50"},
        {"negative", -1, 5, small, 0, "The image size -1 x 5 is negative"},
        {"product overflows", std::int64_t{1} << 32, std::int64_t{1} << 32, unbounded, 0,
         "The image is 4294967296 x 4294967296 pixels, more than the limit of 9223372036854775807 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::int64_t> result = checkImageSize(c.width, c.height, c.limits);
        // An empty error text marks a case that must succeed; a refused one must leave the value
        // at 0.
        EXPECT_EQ(result.ok, c.error.empty());
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.value, c.pixels);
    }
}

}  // namespace
}  // namespace vexil::bitmap
