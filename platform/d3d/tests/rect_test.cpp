// The clip every draw, fill, copy and present shares: intersection with a buffer's bounds, also
// for rectangles whose far edge lies past what 32 bits hold.

#include "raster/rect.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexil::d3d::raster {
namespace {

// Compares Rect's clipping and construction with hand-worked edges. A table of rectangles is
// intersected with one 640 x 480 bounds, and each row gives both the exact result and whether it
// counts as empty, because an empty result keeps its own edges instead of collapsing to zeros. A
// second test builds rectangles from a Windows RECT and from a position with a size.
TEST(ClipRect, IntersectionWithTheBoundsKeepsThePartOnTheBuffer)
{
    constexpr LONG most = std::numeric_limits<LONG>::max();
    constexpr LONG least = std::numeric_limits<LONG>::min();
    struct Row {
        const char* what;
        Rect given, expected;
        bool empty;
    };
    const Rect bounds{0, 0, 640, 480};
    const Row rows[] = {
        {"inside", {10, 20, 30, 40}, {10, 20, 30, 40}, false},
        {"whole", {0, 0, 640, 480}, {0, 0, 640, 480}, false},
        {"over the top-left corner", {-5, -7, 3, 4}, {0, 0, 3, 4}, false},
        {"over the bottom-right corner", {630, 470, 700, 500}, {630, 470, 640, 480}, false},
        {"right of the buffer", {640, 0, 650, 10}, {640, 0, 640, 10}, true},
        {"above the buffer", {0, -10, 10, 0}, {0, 0, 10, 0}, true},
        {"inverted", {30, 30, 20, 40}, {30, 30, 20, 40}, true},
        {"far edge past 32 bits", Rect::at(most, 0, most, 10), {most, 0, 640, 10}, true},
        {"from far left over the buffer", Rect::at(least, 5, std::int64_t(most) * 2, 1), {0, 5, 640, 6}, false},
    };
    for (const Row& row : rows) {
        const Rect clipped = row.given.intersected(bounds);
        EXPECT_EQ(clipped, row.expected) << row.what;
        EXPECT_EQ(clipped.empty(), row.empty) << row.what;
    }
}

TEST(ClipRect, ARectFromAWindowsRectKeepsItsEdges)
{
    const Rect rect = Rect::of(RECT{-3, 4, 17, 9});
    EXPECT_EQ(rect, (Rect{-3, 4, 17, 9}));
    EXPECT_EQ(rect.width(), 20);
    EXPECT_EQ(rect.height(), 5);
    EXPECT_EQ(Rect::at(2, 3, 4, 5), (Rect{2, 3, 6, 8}));
}

}  // namespace
}  // namespace vexil::d3d::raster
