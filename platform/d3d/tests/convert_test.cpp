// The present's one-pass compare and convert against the two passes it replaced (changedRun,
// then rowToOpaqueArgb over the run): the same run and the same pixels on show, for every format,
// vector width, row length around the block size and place of a change.

#include "raster/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vexil::d3d::raster {
namespace {

constexpr std::uint32_t kGuard = 0xA5A5A5A5u;

int bytesOf(D3DFORMAT format)
{
    return format == D3DFMT_R5G6B5 ? 2 : 4;
}

// A back-buffer row in `format` and the frame on show that it was last converted into.
struct Row {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> shown;  // one guard pixel past the end
};

Row sameRow(D3DFORMAT format, int count, std::mt19937& random)
{
    Row row;
    row.bytes.resize(std::size_t(count) * bytesOf(format));
    for (auto& byte : row.bytes)
        byte = std::uint8_t(random());
    row.shown.assign(std::size_t(count) + 1, kGuard);
    rowToOpaqueArgb(row.bytes.data(), format, row.shown.data(), count);
    return row;
}

// Changes pixel x of the row so that it converts to another value; with `xOnly`, changes only the
// byte that the conversion replaces (X8R8G8B8's X byte), which must show as no change.
void touch(Row& row, D3DFORMAT format, int x, bool xOnly)
{
    if (xOnly) {
        row.bytes[std::size_t(x) * 4 + 3] ^= 0x5A;
        return;
    }
    row.bytes[std::size_t(x) * bytesOf(format)] ^= 0x21;
}

TEST(ConvertChangedTest, MatchesChangedRunThenConvert)
{
    std::mt19937 random(37);
    const D3DFORMAT formats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
    const int counts[] = {1, 7, 15, 16, 17, 31, 32, 33, 48, 100, 256, 257};
    for (const VectorWidth width : {VectorWidth::sse2, VectorWidth::avx2}) {
        if (!canRun(width))
            continue;
        for (const D3DFORMAT format : formats)
            for (const int count : counts) {
                // Which pixels change: none, one at each place that splits blocks differently, a
                // pair far apart (the middle between them is converted too), all of them, and
                // a change of the replaced byte only.
                std::vector<std::vector<int>> cases = {{}, {0}, {count - 1}, {count / 2}, {0, count - 1}};
                for (int x = 15; x < count; x += 16)
                    cases.push_back({x, std::min(x + 1, count - 1)});
                std::vector<int> all;
                for (int x = 0; x < count; ++x)
                    all.push_back(x);
                cases.push_back(all);
                for (std::size_t c = 0; c <= cases.size(); ++c) {
                    const bool xOnly = c == cases.size();
                    if (xOnly && format != D3DFMT_X8R8G8B8)
                        continue;
                    std::vector<int> changed = xOnly ? all : cases[c];
                    std::sort(changed.begin(), changed.end());
                    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
                    Row ours = sameRow(format, count, random);
                    for (const int x : changed)
                        touch(ours, format, x, xOnly);
                    Row before = ours;
                    const PixelRun want = changedRun(before.bytes.data(), format, before.shown.data(), count);
                    rowToOpaqueArgb(before.bytes.data() + std::size_t(want.begin) * bytesOf(format), format,
                                    before.shown.data() + want.begin, want.end - want.begin);
                    const PixelRun got = convertChanged(ours.bytes.data(), format, ours.shown.data(), count, width);
                    const std::string what = std::string(width == VectorWidth::avx2 ? "avx2" : "sse2") + " format " +
                                             std::to_string(int(format)) + " count " + std::to_string(count) +
                                             " case " + std::to_string(c);
                    EXPECT_EQ(got.begin, want.begin) << what;
                    EXPECT_EQ(got.end, want.end) << what;
                    EXPECT_EQ(ours.shown, before.shown) << what;
                    if (changed.empty() || xOnly) {
                        EXPECT_EQ(got.begin, got.end) << what;
                    }
                }
            }
    }
}

}  // namespace
}  // namespace vexil::d3d::raster
