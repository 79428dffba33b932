// The fill loops on every length and alignment their vector and string stores split differently,
// and on a run past the cache, where the string store is taken.

#include "raster/fill.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexil::d3d::raster {
namespace {

constexpr std::uint32_t kGuard = 0xA5A5A5A5u;
// Four different bytes, so that a fill by bytes or with a lane out of place shows.
constexpr std::uint32_t kValue = 0x12345678u;

const char* nameOf(FillStores stores)
{
    switch (stores) {
    case FillStores::best:
        return "best";
    case FillStores::sse2:
        return "sse2";
    case FillStores::avx:
        return "avx";
    case FillStores::string:
        return "string";
    }
    return "?";
}

// The pixels of [offset, offset + count) hold the value and every other pixel its guard.
void expectFilled(const std::vector<std::uint32_t>& pixels, std::size_t offset, std::size_t count,
                  const std::string& what)
{
    std::size_t wrong = 0, first = pixels.size();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t want = i >= offset && i < offset + count ? kValue : kGuard;
        if (pixels[i] != want) {
            ++wrong;
            first = std::min(first, i);
        }
    }
    EXPECT_EQ(wrong, 0u) << what << ": first wrong pixel " << first;
}

TEST(FillTest, EveryWayOfStoringFillsExactlyItsPixels)
{
    const std::size_t lengths[] = {0, 1, 3, 7, 8, 15, 16, 17, 31, 32, 33, 63, 511, 512, 513, 1000, 4099};
    for (FillStores stores : {FillStores::best, FillStores::sse2, FillStores::avx, FillStores::string}) {
        if (!canFillWith(stores)) {
            std::printf("%s stores not on this processor: skipped\n", nameOf(stores));
            continue;
        }
        for (std::size_t length : lengths)
            for (std::size_t offset = 0; offset < 9; ++offset) {
                std::vector<std::uint32_t> pixels(length + 24, kGuard);
                fill32(pixels.data() + offset, length, kValue, stores);
                expectFilled(pixels, offset, length,
                             std::string(nameOf(stores)) + " " + std::to_string(length) + " at " +
                                 std::to_string(offset));
            }
    }
}

// 64 MiB, past any cache: the length at which a whole clear of a big target takes the string
// store (or the vector loops, where the processor has no fast one).
TEST(FillTest, ARunPastTheCacheIsFilledExactly)
{
    constexpr std::size_t length = std::size_t{16} << 20;
    for (FillStores stores : {FillStores::best, FillStores::string}) {
        if (!canFillWith(stores))
            continue;
        std::vector<std::uint32_t> pixels(length + 8, kGuard);
        fill32(pixels.data() + 3, length, kValue, stores);
        expectFilled(pixels, 3, length, nameOf(stores));
    }
}

}  // namespace
}  // namespace vexil::d3d::raster
