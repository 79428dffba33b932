// Pictures from file bytes: BMP through our decoder, PNG, JPEG and GIF through Qt's readers.

#include "vexil/bitmap/picture.h"

#include <vexil/testing/bmp_builder.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexil::bitmap {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes encode(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(image.save(&buffer, format));
    return Bytes(data.begin(), data.end());
}

QImage sample()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    // Mixes opaque, partly transparent and fully transparent pixels. A reader that returned
    // premultiplied colour would turn 0x40FFFFFF into 0x40404040 and fail the comparison.
    const std::uint32_t pixels[] = {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0000FF, 0x40FFFFFF, 0xFF123456};
    for (int i = 0; i < 6; ++i) {
        // Index 4 lands in column 1 of row 1.
        image.setPixel(i % 3, i / 3, pixels[i]);
    }
    return image;
}

TEST(Picture, PngKeepsItsStraightAlpha)
{
    const DecodeResult result = decodePicture(encode(sample(), "PNG"));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value.width, 3);
    EXPECT_EQ(result.value.height, 2);
    EXPECT_EQ(result.value.pixels,
              (std::vector<std::uint32_t>{0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0000FF, 0x40FFFFFF, 0xFF123456}));
}

TEST(Picture, JpegIsOpaque)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(0xFF808080);
    const DecodeResult result = decodePicture(encode(image, "JPEG"));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value.width, 16);
    EXPECT_EQ(result.value.height, 8);
    for (std::uint32_t pixel : result.value.pixels) {
        EXPECT_EQ(pixel >> 24, 0xFFu);
        // JPEG is lossy, so the grey level may drift by 2; the alpha above must be exact.
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x80, 2);
    }
}

TEST(Picture, GifWithATransparentPixel)
{
    // 1 x 1, a two-colour table, graphic control extension marking index 0 transparent.
    const Bytes gif = {'G',  'I', 'F', '8', '9',  'a',  1, 0, 1, 0,    0x80, 0, 0,    0xFF, 0xFF,
                       0xFF, 0,   0,   0,   0x21, 0xF9, 4, 1, 0, 0,    0,    0, 0x2C, 0,    0,
                       0,    0,   1,   0,   1,    0,    0, 2, 2, 0x44, 1,    0, 0x3B};
    const DecodeResult result = decodePicture(gif);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value.width, 1);
    EXPECT_EQ(result.value.height, 1);
    ASSERT_EQ(result.value.pixels.size(), 1u);
    // Only the alpha is compared, which leaves the colour under a transparent pixel open.
    EXPECT_EQ(result.value.pixels[0] >> 24, 0u);
}

TEST(Picture, BmpGoesThroughOurDecoder)
{
    // A 2-bit palette image, which Qt's own BMP reader does not take.
    const Bytes bmp = vexil::testing::buildBmp(
        {.width = 2, .bitCount = 2, .palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, .pixels = {0x70, 0, 0, 0}});
    const DecodeResult result = decodePicture(bmp);
    ASSERT_TRUE(result.ok) << result.error;
    // 0x70 is 01 11 00 00 in bits, read from the top two at a time: index 1 is green and index 3
    // is white. The palette entries carry no alpha and come out opaque. The remaining zero bytes
    // pad the row to four.
    EXPECT_EQ(result.value.pixels, (std::vector<std::uint32_t>{0xFF00FF00, 0xFFFFFFFF}));
}

TEST(Picture, RejectsWithAReason)
{
    struct Case {
        const char* name;
        Bytes bytes;
        DecodeLimits limits;
        std::string error;
    };
    // 40 x 2 is 80 pixels. A limit of 79 therefore refuses it by a single pixel while both sides
    // still fit 64, and a side limit of 32 refuses it by its width.
    QImage wide(40, 2, QImage::Format_RGB32);
    wide.fill(0xFF000000);
    const Bytes png = encode(wide, "PNG");
    Bytes cutPng = png;
    // The cut has to fall behind the header, since the expected message complains about the image
    // data and not about the format.
    cutPng.resize(png.size() / 2);
    const std::vector<Case> cases = {
        {"empty", {}, {}, "Unknown picture format"},
        {"text", {'h', 'e', 'l', 'l', 'o'}, {}, "Unknown picture format"},
        {"a format we do not take",
         {'P', '1', '\n', '1', ' ', '1', '\n', '0', '\n'},
         {},
         "Unsupported picture format pbm"},
        {"wider than the limit", png, {32, 32}, "The image is 40 x 2 pixels, larger than the limit of 32 x 32"},
        {"more pixels than the limit",
         png,
         {64, 64, 79},
         "The image is 40 x 2 pixels, more than the limit of 79 pixels"},
        {"cut PNG", cutPng, {}, "Cannot read the png picture: Unable to read image data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeResult result = decodePicture(c.bytes, c.limits);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.value.pixels.empty());
    }
}

// Decoding into the caller's rows: every picture kind lands at the stride, leaves the padding
// between rows alone, and keys exactly the key colour in the same pass.
TEST(Picture, DecodesIntoTheCallersRowsWithTheColorKey)
{
    // The pad value is none of the picture's colours, so a write into the gap between rows is
    // visible.
    constexpr std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, pad = 0xDEADBEEF;
    // All the cases hold this same picture, red and green above blue and red, so one set of
    // expected rows serves every format.
    QImage qt(2, 2, QImage::Format_ARGB32);
    qt.setPixel(0, 0, red);
    qt.setPixel(1, 0, green);
    qt.setPixel(0, 1, blue);
    qt.setPixel(1, 1, red);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"24-bit BMP", vexil::testing::makeBmp(2, 2, [](int x, int y) {
             return (x + y) % 2 == 0 ? 0xFF0000u : (y == 0 ? 0x00FF00u : 0x0000FFu);
         }, 24)},
        // Bottom row: blue, red; end of line; top row: red, green; end of bitmap.
        {"RLE8 BMP", vexil::testing::buildBmp({.width = 2, .height = 2, .bitCount = 8, .compression = 1,
                                               .palette = {0xFF0000, 0x00FF00, 0x0000FF},
                                               .pixels = {1, 2, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1}})},
        {"PNG", encode(qt, "PNG")},
    };
    // clang-format on
    struct Key {
        std::uint32_t key;
        std::vector<std::uint32_t> expected;  // stride 3
    };
    // Key 0 switches keying off, and the red key clears both red pixels to 0. The last key differs
    // from green by one in the blue channel and must change nothing.
    const Key keys[] = {
        {0, {red, green, pad, blue, red, pad}},
        {red, {0, green, pad, blue, 0, pad}},
        {0xFF00FF01, {red, green, pad, blue, red, pad}},  // near is not equal
    };
    for (const Case& c : cases) {
        for (const Key& k : keys) {
            SCOPED_TRACE(std::string(c.name) + " key " + std::to_string(k.key));
            // Two rows of three slots: two pixels and one slot of padding each.
            std::vector<std::uint32_t> rows(6, pad);
            int calls = 0;
            // The decoder reports the size and gets back the first row and a stride counted in
            // pixels. The memory stays the caller's and must outlive the call.
            const Result<void> result = decodePictureInto(c.bytes, {}, k.key, [&](int width, int height) {
                ++calls;
                EXPECT_EQ(width, 2);
                EXPECT_EQ(height, 2);
                return Result<PixelRows>::success({rows.data(), 3});
            });
            ASSERT_TRUE(result.ok) << result.error;
            // One request per decode, so a caller can allocate its target inside the callback.
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(rows, k.expected);
        }
    }
}

TEST(Picture, DecodingIntoRowsStopsWithTheReasonOfALimitOrOfTheCaller)
{
    const Bytes bmp = vexil::testing::makeBmp(
        40, 2, [](int, int) { return 0u; }, 24);
    bool asked = false;
    auto rowsFor = [&](int, int) {
        asked = true;
        return Result<PixelRows>::failure("No room");
    };
    Result<void> overLimit = decodePictureInto(bmp, {32, 32}, 0, rowsFor);
    EXPECT_FALSE(overLimit.ok);
    EXPECT_EQ(overLimit.error, "The image is 40 x 2 pixels, larger than the limit of 32 x 32");
    // Has to stand before the second decode, which passes the size check and does call rowsFor.
    EXPECT_FALSE(asked) << "nothing is asked for before the size passed";
    Result<void> refused = decodePictureInto(bmp, {}, 0, rowsFor);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "No room");
}

// The check reads headers (and a run-length stream's codes), never the pixels: what it refuses
// the decode refuses too (a BMP with the same reason); a PNG whose image data breaks passes the check with
// the size its header claims, and only the decode tells.
TEST(Picture, CheckReadsTheHeadersOnly)
{
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Scattered values compress badly, so image data makes up nearly all of the PNG and a
            // cut at three quarters lands inside it.
            noise.setPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>((x * 2654435761u) ^ (y * 40503u)));
        }
    }
    const Bytes png = encode(noise, "PNG");
    Bytes cutInData = png;
    cutInData.resize(png.size() * 3 / 4);
    Bytes cutInHeader = png;
    // The signature takes 8 bytes, the chunk's length and type 8 more and the width 4, so the file
    // ends just before the height.
    cutInHeader.resize(20);
    const Bytes bmp = vexil::testing::makeBmp(
        7, 3, [](int, int) { return 0u; }, 24);
    Bytes cutBmp = bmp;
    // A row of 7 pixels pads to 24 bytes, 72 for the three. Losing 30 leaves the header readable
    // but more than one row short.
    cutBmp.resize(bmp.size() - 30);
    // A single run of two pixels and then nothing: the rest of the four-pixel row and the end code
    // are absent.
    const Bytes brokenRle =
        vexil::testing::buildBmp({.width = 4, .height = 2, .bitCount = 8, .compression = 1, .pixels = {2, 0}});
    struct Case {
        const char* name;
        Bytes bytes;
        int width, height;  // 0: refused
        // Kept apart from the size because a PNG with damaged image data passes the check and
        // fails only in the decode.
        bool decodes;
    };
    // In the 8192 x 8192 case the whole stream is the end-of-bitmap code, 0 1. Two bytes would
    // stand for 67108864 pixels, and both the check and the decode must refuse that.
    const std::vector<Case> cases = {
        {"BMP", bmp, 7, 3, true},
        {"PNG", png, 64, 64, true},
        {"cut BMP", cutBmp, 0, 0, false},
        {"PNG cut in its header", cutInHeader, 0, 0, false},
        {"RLE with a huge skip",
         vexil::testing::buildBmp({.width = 8192, .height = 8192, .bitCount = 8, .compression = 1, .pixels = {0, 1}}),
         0, 0, false},
        {"broken runs", brokenRle, 0, 0, false},
        {"text", {'h', 'i'}, 0, 0, false},
        {"PNG cut in its image data", cutInData, 64, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<PictureSize> checked = checkPicture(c.bytes);
        const DecodeResult decoded = decodePicture(c.bytes);
        EXPECT_EQ(checked.ok, c.width != 0);
        EXPECT_EQ(decoded.ok, c.decodes);
        // Only BMP input promises the same wording from both calls. The length test keeps the
        // index valid.
        if (!checked.ok && c.bytes.size() >= 2 && c.bytes[0] == 'B') {
            EXPECT_EQ(checked.error, decoded.error);
        }
        // A refused check must report 0 x 0, which is why the table's zeros serve as expected
        // values too.
        EXPECT_EQ(checked.value.width, c.width);
        EXPECT_EQ(checked.value.height, c.height);
    }
}

}  // namespace
}  // namespace vexil::bitmap
