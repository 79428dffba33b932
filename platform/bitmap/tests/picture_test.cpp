// Pictures from file bytes: BMP through our decoder, PNG, JPEG and GIF through Qt's readers, one
// table of formats for all, and every format's size bombs refused before the picture's memory
// exists, with the BMP decoder's reason.

#include "vexil/bitmap/picture.h"
#include "vexil/bitmap/picture_format.h"

#include <vexil/testing/bmp_builder.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace vexil::bitmap {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the input files in memory with Qt's own writers. The EXPECT does not return early, so
// after a failed save the caller goes on with an empty or partial file.
Bytes encode(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return Bytes(data.begin(), data.end());
}

// Six pixels with opaque, half, quarter and zero alpha, filled row by row: index 4 lands at column
// 1, row 1.
QImage sample()
{
    QImage image(3, 2, QImage::Format_ARGB32);
    const std::uint32_t pixels[] = {0xFFFF0000, 0x8000FF00, 0x00000000, 0xFF0000FF, 0x40FFFFFF, 0xFF123456};
    for (int i = 0; i < 6; ++i) {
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
    // Straight alpha means that the colour is not scaled by it: 0x40FFFFFF has to come back as it
    // is, where a premultiplied result would be 0x40404040. The order is top row first, left to
    // right.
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
        // The alpha must be exact, but JPEG is lossy, so the grey may be off by 2. The blue
        // channel stands for the grey value.
        EXPECT_EQ(pixel >> 24, 0xFFu);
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
    // Only the alpha is checked; the colour under a fully transparent pixel is left open.
    EXPECT_EQ(result.value.pixels[0] >> 24, 0u);
}

TEST(Picture, BmpGoesThroughOurDecoder)
{
    // A 2-bit palette image, which Qt's own BMP reader does not take.
    const Bytes bmp = vexil::testing::buildBmp(
        {.width = 2, .bitCount = 2, .palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, .pixels = {0x70, 0, 0, 0}});
    // The pixel byte 0x70 is 01 11 00 00 in binary, so the two pixels take palette entries 1 and
    // 3, green and white. The other three bytes pad the row to four, and the decoder adds the
    // opaque alpha.
    const DecodeResult result = decodePicture(bmp);
    ASSERT_TRUE(result.ok) << result.error;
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
    // 40 x 2 is 80 pixels: too wide for a limit of 32 x 32, and within 64 x 64 but one over a
    // limit of 79 pixels, so the same file reaches both limit messages.
    QImage wide(40, 2, QImage::Format_RGB32);
    wide.fill(0xFF000000);
    const Bytes png = encode(wide, "PNG");
    Bytes cutPng = png;
    // Half of the file still holds the complete header, so the failure comes from reading the
    // image data and not from recognising the format.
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
        // A failed decode must not hand out partly decoded pixels.
        EXPECT_TRUE(result.value.pixels.empty());
    }
}

// Decoding into the caller's rows: every picture kind lands at the stride, leaves the padding
// between rows alone, and keys exactly the key colour in the same pass.
TEST(Picture, DecodesIntoTheCallersRowsWithTheColorKey)
{
    // The value pad fills the buffer before decoding and equals none of the picture's colours, so
    // any write into the gap between rows is noticed.
    constexpr std::uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, pad = 0xDEADBEEF;
    // Red and green on top, blue and red below. The BMP cases describe the same picture, which
    // lets all of them share one set of expected rows.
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
    // Two pixels and one padding word make up each row. Key 0 changes nothing here, the key red
    // turns both red pixels into 0, and a key one step away from green must leave green alone.
    const Key keys[] = {
        {0, {red, green, pad, blue, red, pad}},
        {red, {0, green, pad, blue, 0, pad}},
        {0xFF00FF01, {red, green, pad, blue, red, pad}},  // near is not equal
    };
    for (const Case& c : cases) {
        for (const Key& k : keys) {
            SCOPED_TRACE(std::string(c.name) + " key " + std::to_string(k.key));
            // A fresh buffer for each run, so that no pixels of an earlier decode can make a later
            // one pass.
            std::vector<std::uint32_t> rows(6, pad);
            int calls = 0;
            // The decoder calls back with the picture's size and gets the first row and the
            // stride, counted in pixels. Here that is 3 for a width of 2, which makes the second
            // row start at rows[3].
            const Result<void> result = decodePictureInto(c.bytes, {}, k.key, [&](int width, int height) {
                ++calls;
                EXPECT_EQ(width, 2);
                EXPECT_EQ(height, 2);
                return Result<PixelRows>::success({rows.data(), 3});
            });
            ASSERT_TRUE(result.ok) << result.error;
            // The caller may allocate in the callback, so a decode has to ask for its rows exactly
            // once.
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(rows, k.expected);
        }
    }
}

TEST(Picture, DecodingIntoRowsStopsWithTheReasonOfALimitOrOfTheCaller)
{
    const Bytes bmp = vexil::testing::makeBmp(
        40, 2, [](int, int) { return 0u; }, 24);
    // Records whether the callback ran, which tells a refusal by the decoder from one by the
    // caller.
    bool asked = false;
    auto rowsFor = [&](int, int) {
        asked = true;
        return Result<PixelRows>::failure("No room");
    };
    Result<void> overLimit = decodePictureInto(bmp, {32, 32}, 0, rowsFor);
    EXPECT_FALSE(overLimit.ok);
    EXPECT_EQ(overLimit.error, "The image is 40 x 2 pixels, larger than the limit of 32 x 32");
    EXPECT_FALSE(asked) << "nothing is asked for before the size passed";
    // With the default limits the size passes, the callback runs, and its own reason has to come
    // back unchanged.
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
            // The unsigned products wrap and scatter the bits, so the PNG compresses badly and its
            // image data makes up nearly the whole file. Three quarters of it then ends inside
            // that data, behind an intact header.
            noise.setPixel(x, y, 0xFF000000u | static_cast<std::uint32_t>((x * 2654435761u) ^ (y * 40503u)));
        }
    }
    const Bytes png = encode(noise, "PNG");
    Bytes cutInData = png;
    cutInData.resize(png.size() * 3 / 4);
    Bytes cutInHeader = png;
    // 8 bytes of signature, 8 of chunk length and type and 4 of width: the file stops just before
    // the height.
    cutInHeader.resize(20);
    const Bytes bmp = vexil::testing::makeBmp(
        7, 3, [](int, int) { return 0u; }, 24);
    Bytes cutBmp = bmp;
    // A row of 7 pixels takes 21 bytes, padded to 24, so three rows need 72. Without the last 30
    // the second row is already incomplete.
    cutBmp.resize(bmp.size() - 30);
    // One run of two pixels and then nothing: the stream ends without an end code and short of the
    // picture's eight pixels.
    const Bytes brokenRle =
        vexil::testing::buildBmp({.width = 4, .height = 2, .bitCount = 8, .compression = 1, .pixels = {2, 0}});
    struct Case {
        const char* name;
        Bytes bytes;
        int width, height;  // 0: refused
        bool decodes;
    };
    // The huge skip is an end-of-bitmap code as the very first pair, which leaves all 8192 x 8192
    // pixels undescribed. The last case is the one where check and decode differ: the header is
    // whole, the data is not.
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
        // Only files that start with B, the BMP cases, must give the same reason from both calls;
        // the others just have to be refused by both.
        if (!checked.ok && c.bytes.size() >= 2 && c.bytes[0] == 'B') {
            EXPECT_EQ(checked.error, decoded.error);
        }
        // Runs for refused files too, so a failed check must leave its size at 0 x 0.
        EXPECT_EQ(checked.value.width, c.width);
        EXPECT_EQ(checked.value.height, c.height);
    }
}

// Patches an existing pair of bytes, most significant first, as both JPEG and PNG store numbers.
// The vector does not grow, so the offset has to leave room for two.
void putU16BigEndian(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = std::uint8_t(value >> 8);
    bytes[at + 1] = std::uint8_t(value);
}

// Splits the value into two halves, the upper one first: 16384 becomes 00 00 40 00.
void putU32BigEndian(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    putU16BigEndian(bytes, at, std::uint16_t(value >> 16));
    putU16BigEndian(bytes, at + 2, std::uint16_t(value));
}

// The PNG chunk checksum, computed bit by bit. Without it a patched header would carry a checksum
// that no longer fits its bytes.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Subtracting the low bit from 0 gives a mask of all ones or all zeros, which decides
            // whether the polynomial is applied to the shifted value.
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

// A real JPEG whose frame header then claims another size.
Bytes jpegClaiming(int width, int height)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(0xFF808080);
    Bytes jpeg = encode(image, "JPEG");
    // Goes from segment to segment, starting after the two-byte start marker. The condition leaves
    // room for the whole size field, whose last byte is at + 8.
    for (std::size_t at = 2; at + 9 < jpeg.size();) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xC0 || marker == 0xC2) {
            // The frame header holds marker, length and precision in its first five bytes, then
            // the height and after it the width.
            putU16BigEndian(jpeg, at + 5, std::uint16_t(height));
            putU16BigEndian(jpeg, at + 7, std::uint16_t(width));
            return jpeg;
        }
        // The segment length includes its own two bytes but not the marker: a stored length of 16
        // moves on by 18.
        at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    }
    // Reached when the walk finds no frame header; the test is marked as failed and the file is
    // returned with its true size.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// A real 1 x 1 PNG whose header then claims another size, with its checksum mended.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(0xFF00FF00);
    Bytes png = encode(image, "PNG");
    putU32BigEndian(png, 16, width);
    putU32BigEndian(png, 20, height);
    // The last step, because the 17 bytes it covers, the chunk type and 13 bytes of header data,
    // include both patched sizes. The result goes right behind them, at 12 + 17 = 29.
    putU32BigEndian(png, 29, crc32(png.data() + 12, 17));
    return png;
}

// 1 x 1 image of one colour on a screen of the given size.
Bytes gifOnScreen(std::uint16_t screenWidth, std::uint16_t screenHeight, std::uint16_t frameWidth = 1,
                  std::uint16_t frameHeight = 1)
{
    Bytes gif = {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0,   0,
                 0,   0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1,    0,    0x3B};
    // Low byte first, unlike JPEG and PNG. The screen size sits at offsets 6 to 9 and the frame
    // size at 24 to 27, and they can be set apart: a tiny frame on a huge screen, or a frame
    // larger than its screen.
    gif[6] = std::uint8_t(screenWidth);
    gif[7] = std::uint8_t(screenWidth >> 8);
    gif[8] = std::uint8_t(screenHeight);
    gif[9] = std::uint8_t(screenHeight >> 8);
    gif[24] = std::uint8_t(frameWidth);
    gif[25] = std::uint8_t(frameWidth >> 8);
    gif[26] = std::uint8_t(frameHeight);
    gif[27] = std::uint8_t(frameHeight >> 8);
    return gif;
}

// A high-water mark of the process, in KiB on Linux. Memory that was freed again still counts, so
// a short-lived big allocation is caught when it raises the peak.
long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(PictureLimits, AFewBytesThatClaimAHugePictureAreRefusedWithoutItsMemory)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;  // the start of the reason
    };
    // The GIF's count is exact because the test sets both sizes itself: 16383 * 16383 = 268402689
    // pixels against a frame of one. How much the JPEG and PNG describe depends on Qt's encoders,
    // so their expected text stops before the number.
    const std::vector<Case> cases = {
        {"JPEG claiming 16384 x 16384", jpegClaiming(16384, 16384), "the file describes only "},
        {"GIF of one pixel on a 16383 x 16383 screen", gifOnScreen(16383, 16383),
         "the file describes only 1 of the picture's 268402689 pixels"},
        {"PNG claiming 16384 x 16384", pngClaiming(16384, 16384), "the file describes only "},
        {"GIF whose frame is over the limits", gifOnScreen(1, 1, 65535, 65535),
         "The image is 65535 x 65535 pixels, more than the limit of"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken after the cases were built, so the encoders' own memory is not charged to the
        // check and the decode.
        const long before = peakKiB();
        const Result<PictureSize> checked = checkPicture(c.bytes);
        const DecodeResult decoded = decodePicture(c.bytes);
        ASSERT_FALSE(checked.ok);
        ASSERT_FALSE(decoded.ok);
        EXPECT_EQ(checked.error.substr(0, c.error.size()), c.error) << checked.error;
        // Both calls must give the same words, so a user sees one reason whichever of them refuses
        // the file.
        EXPECT_EQ(decoded.error, checked.error);
        // 64 MiB leaves room for ordinary working memory but not for the picture, which at 16384 x
        // 16384 and four bytes a pixel would need 1 GiB.
        EXPECT_LE(peakKiB() - before, 64 * 1024);
    }
}

TEST(PictureLimits, PicturesTheirBytesCanDescribeStillLoad)
{
    // Big enough to be judged, small enough to be described by a few bytes a row.
    QImage wide(4200, 4200, QImage::Format_RGB32);
    wide.fill(0xFF204080);
    for (const char* format : {"PNG", "JPEG"}) {
        SCOPED_TRACE(format);
        const Bytes bytes = encode(wide, format);
        const Result<PictureSize> checked = checkPicture(bytes);
        ASSERT_TRUE(checked.ok) << checked.error;
        EXPECT_EQ(checked.value.width, 4200);
        EXPECT_EQ(checked.value.height, 4200);
    }
    // Exactly half of a judged picture described is still a picture.
    const Result<PictureSize> half = checkPicture(gifOnScreen(8192, 4096, 8192, 2048));
    // 8192 x 2048 of 8192 x 4096 is exactly one half, so the limit has to be inclusive.
    EXPECT_TRUE(half.ok) << half.error;
    // A GIF is the size of its screen, also where its first frame is smaller (Qt's reader names
    // the frame's size but delivers the screen).
    const Bytes small = gifOnScreen(4, 3);
    // A screen of 4 x 3 with the default frame of 1 x 1, so the two sizes cannot be confused.
    const Result<PictureSize> checked = checkPicture(small);
    const DecodeResult decoded = decodePicture(small);
    ASSERT_TRUE(checked.ok) << checked.error;
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(checked.value.width, 4);
    EXPECT_EQ(checked.value.height, 3);
    EXPECT_EQ(decoded.value.width, 4);
    EXPECT_EQ(decoded.value.height, 3);
}

TEST(PictureLimits, OneTableNamesEveryFormatForTheDialogAndTheGraphicsLayer)
{
    // JPEG contributes two patterns but is one entry in the table, which is why there are five
    // patterns and four cases below.
    EXPECT_EQ(picturePatterns(), "*.bmp;*.png;*.jpg;*.jpeg;*.gif");
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(0xFF000000);
    struct Case {
        std::string_view name;
        Bytes bytes;
        int d3dxFileFormat;
    };
    const std::vector<Case> cases = {{"bmp", encode(image, "BMP"), 0},
                                     {"png", encode(image, "PNG"), 3},
                                     {"jpeg", encode(image, "JPEG"), 1},
                                     {"gif", gifOnScreen(2, 2), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureFormat* format = findPictureFormat(c.bytes);
        // Ends the test on a null format, which the next lines would dereference.
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->name, c.name);
        EXPECT_EQ(format->d3dxFileFormat, c.d3dxFileFormat);
        EXPECT_TRUE(checkPicture(c.bytes).ok) << checkPicture(c.bytes).error;
    }
    // The bytes begin a PBM file, which the table does not list, so the lookup has to answer null.
    EXPECT_EQ(findPictureFormat(Bytes{'P', '1', '\n'}), nullptr);
}

TEST(PictureLimits, ACancelStopsQtsReaderAtItsNextRead)
{
    // Qt's decoders cannot be stopped, but they read as they go: after a cancel no more is read.
    QImage image(4096, 4096, QImage::Format_RGB32);
    image.fill(0xFF336699);
    const Bytes png = encode(image, "PNG");
    DecodeControl control;
    // Keeps the waiting loop from spinning forever if the decode ends before it has reported any
    // progress.
    std::atomic<bool> ended{false};
    Result<void> decoded = Result<void>::success();
    std::thread decode([&] {
        // The callback fails with a reason of its own, so a decode that got past the cancel and
        // asked for rows would end with another text than the one expected below.
        decoded = decodePictureInto(
            png, {}, 0, [](int, int) { return Result<PixelRows>::failure("no rows wanted"); }, &control);
        ended.store(true);
    });
    // Waits until the reader has really begun, since a cancel before the first read would not show
    // that a running one stops.
    while (control.permille() == 0 && !ended.load())
        std::this_thread::yield();
    control.cancel();
    const int atCancel = control.permille();
    // The plain variable decoded is written by the other thread, so it may be read only after this
    // join.
    decode.join();
    EXPECT_EQ(decoded.error, decodeCancelledReason);
    EXPECT_GT(atCancel, 0);
    // Progress is counted in thousandths, so the reader must have stopped before half of the file.
    EXPECT_LT(control.permille(), 500) << "the reader went on reading after the cancel";
}

}  // namespace
}  // namespace vexil::bitmap
