#pragma once

// Finding the part of a row that changed, a block of pixels at a time.

#include <algorithm>

namespace vexil::d3d::raster {

// Pixels [begin, end) of a row; begin == end for none.
struct PixelRun {
    int begin = 0;
    int end = 0;
};

// Rows are looked at in blocks: one test a block is far cheaper than one a pixel, and a run a
// few pixels too wide costs next to nothing.
constexpr int kRunBlock = 16;

// The run from the first to the last block for which differs(at, n) holds (n pixels from at:
// kRunBlock, or fewer at the row's end), widened to whole blocks. The row is walked from the
// left to the first such block and from the right to the last, so the middle is never looked at.
template <class Differs>
PixelRun blockRun(int count, Differs differs)
{
    auto test = [&](int at) { return differs(at, std::min(kRunBlock, count - at)); };
    int begin = 0;
    while (begin < count && !test(begin))
        begin += kRunBlock;
    if (begin >= count)
        return {};
    int last = (count - 1) / kRunBlock * kRunBlock;
    while (last > begin && !test(last))
        last -= kRunBlock;
    return {begin, std::min(last + kRunBlock, count)};
}

}  // namespace vexil::d3d::raster
