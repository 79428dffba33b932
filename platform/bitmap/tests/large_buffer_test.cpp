// Big blocks come mapped on a huge page boundary and zeroed, small ones from the heap; the same
// rules hold for a buffer and for a vector that uses the allocator.

#include <vexil/bitmap/large_buffer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vexil::bitmap {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

bool alignedTo(const void* data, std::size_t alignment)
{
    return reinterpret_cast<std::uintptr_t>(data) % alignment == 0;
}

TEST(LargeBuffer, BigBlocksStartOnAHugePageAndEveryBlockIsZeroedWhenAskedFor)
{
    for (const std::size_t bytes : {std::size_t{1}, 4 * kMiB - 1, 4 * kMiB, 8 * kMiB + 5}) {
        SCOPED_TRACE(bytes);
        const LargeBuffer buffer = LargeBuffer::allocate(bytes, LargeBuffer::Contents::zeroed);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer.size(), bytes);
        EXPECT_TRUE(alignedTo(buffer.data(), bytes >= 4 * kMiB ? 2 * kMiB : 64));
        EXPECT_TRUE(std::all_of(buffer.data(), buffer.data() + bytes, [](std::uint8_t b) { return b == 0; }));
        buffer.data()[bytes - 1] = 0xFF;  // every byte is the block's own
    }
}

TEST(LargeBuffer, AVectorOnTheAllocatorGrowsAndKeepsItsPixels)
{
    std::vector<std::uint32_t, LargeAllocator<std::uint32_t>> pixels(3, 0x11223344u);
    for (const std::size_t count : {std::size_t{1000}, 2 * kMiB, 3 * kMiB}) {
        SCOPED_TRACE(count);
        pixels.resize(count, 0xAABBCCDDu);
        EXPECT_TRUE(alignedTo(pixels.data(), count * 4 >= 4 * kMiB ? 2 * kMiB : 64));
        EXPECT_EQ(pixels[0], 0x11223344u);
        EXPECT_EQ(pixels[3], 0xAABBCCDDu);
        EXPECT_EQ(pixels.back(), 0xAABBCCDDu);
    }
}

}  // namespace
}  // namespace vexil::bitmap
