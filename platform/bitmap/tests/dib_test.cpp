/*
 * Fixes the memory layout, the resizing rules and the size limits of Dib. Rows are 32-bit pixels
 * packed without gaps and numbered from the top, and a new bitmap starts zeroed. Resizing to the
 * same size keeps the pixels, a new size clears them, and a refused size throws while the old
 * bitmap stays intact.
 */
#include <vexil/bitmap/dib.h>

#include <gtest/gtest.h>

using vexil::bitmap::BitmapSizeError;
using vexil::bitmap::Dib;

TEST(Dib, RowsAreNumberedFromTheTopWithoutPadding)
{
    Dib dib(3, 2);
    ASSERT_EQ(dib.width(), 3);
    ASSERT_EQ(dib.height(), 2);
    EXPECT_EQ(dib.bytesPerLine(), 12u);
    for (Dib::Pixel p : dib.pixels())
        EXPECT_EQ(p, 0u);

    dib.scanLine(0)[2] = 0x00112233;
    dib.scanLine(1)[0] = 0x00445566;
    EXPECT_EQ(dib.pixels()[2], 0x00112233u);
    // Row 1 starts at index 3, the width, because no padding separates the rows.
    EXPECT_EQ(dib.pixels()[3], 0x00445566u);
    EXPECT_EQ(dib.scanLine(1), dib.scanLine(0) + 3);
    EXPECT_THROW(dib.scanLine(2), std::out_of_range);
    EXPECT_THROW(dib.scanLine(-1), std::out_of_range);
}

TEST(Dib, SameSizeKeepsPixelsNewSizeClearsThem)
{
    Dib dib(4, 4);
    dib.fill(0xAABBCCDD);
    dib.resize(4, 4);
    EXPECT_EQ(dib.scanLine(3)[3], 0xAABBCCDDu);

    dib.setWidth(8);
    EXPECT_EQ(dib.width(), 8);
    EXPECT_EQ(dib.height(), 4);
    // Each setter keeps the other side, so the bitmap goes from 4 x 4 through 8 x 4 to 8 x 8.
    dib.setHeight(dib.width());
    EXPECT_EQ(dib.height(), 8);
    for (Dib::Pixel p : dib.pixels())
        ASSERT_EQ(p, 0u);
}

TEST(Dib, SizesAreCheckedBeforeAllocationAndAFailureKeepsTheOldBitmap)
{
    struct Case {
        int width, height;
        bool valid;
    };
    // At 4 bytes a pixel, 32768 x 8192 is exactly 2^30 bytes. Row 8193 adds 131072 more and is
    // refused although both sides are in range.
    const Case cases[] = {
        {0, 0, true},
        {512, 512, true},
        {Dib::maxDimension, 8192, true},  // exactly 1 GiB
        {-1, 4, false},
        {4, -1, false},
        {Dib::maxDimension + 1, 1, false},
        {1, Dib::maxDimension + 1, false},
        {Dib::maxDimension, Dib::maxDimension, false},  // 4 GiB: over the byte limit
        {Dib::maxDimension, 8193, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dib::sizeValid(c.width, c.height), c.valid) << c.width << " x " << c.height;

    Dib dib(2, 2);
    dib.fill(7);
    try {
        dib.resize(Dib::maxDimension, Dib::maxDimension);
        FAIL() << "an oversized bitmap was accepted";
    } catch (const BitmapSizeError& error) {
        EXPECT_STREQ(error.what(), "Invalid bitmap size 32768 x 32768");
    }
    EXPECT_EQ(dib.width(), 2);
    EXPECT_EQ(dib.height(), 2);
    EXPECT_EQ(dib.scanLine(1)[1], 7u);
    EXPECT_THROW(Dib(-5, 5), BitmapSizeError);
}
