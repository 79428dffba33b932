// Exact pixels of every BMP variant on tiny files built here, and the reasons malformed files
// are rejected with.

#include "bands.h"
#include "bmp_decoder_internal.h"
#include "vexil/bitmap/picture.h"

#include <vexil/testing/bmp_builder.h>

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vexil::bitmap {
namespace {

using vexil::testing::BmpLayout;
using vexil::testing::buildBmp;
using vexil::testing::Bytes;

constexpr std::uint32_t black = 0xFF000000;
constexpr std::uint32_t red = 0xFFFF0000;
constexpr std::uint32_t green = 0xFF00FF00;
constexpr std::uint32_t blue = 0xFF0000FF;
constexpr std::uint32_t white = 0xFFFFFFFF;
constexpr std::uint32_t skip = skippedPixel;

struct PixelCase {
    const char* name;
    BmpLayout layout;
    int width;
    int height;
    std::vector<std::uint32_t> expected;  // top-down
};

// Decodes over two different prefills as well, so a pixel the decoder skipped shows.
void expectPixels(const PixelCase& c)
{
    SCOPED_TRACE(c.name);
    const Bytes file = buildBmp(c.layout);
    const DecodeResult result = decodeBmp(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value.width, c.width);
    EXPECT_EQ(result.value.height, c.height);
    EXPECT_EQ(result.value.pixels, c.expected);
    for (std::uint32_t prefill : {0xDEADBEEFu, 0x12345678u}) {
        EXPECT_EQ(detail::decodeBmpPrefilled(file, {}, prefill).value.pixels, c.expected);
    }
}

TEST(BmpDecoder, UncompressedVariantsGiveExactPixels)
{
    // clang-format off
    const std::vector<PixelCase> cases = {
        // 9 pixels: a full byte and one bit of the next; bottom-up rows padded to 4 bytes.
        {"1 bit",
         {.width = 9, .height = 2, .bitCount = 1, .palette = {0x000000, 0xFFFFFF},
          .pixels = {0x80, 0x00, 0, 0, 0x55, 0x80, 0, 0}},
         9, 2,
         {black, white, black, white, black, white, black, white, white,
          white, black, black, black, black, black, black, black, black}},
        {"2 bit",
         {.width = 5, .height = 1, .bitCount = 2, .palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF},
          .pixels = {0x1B, 0x40, 0, 0}},
         5, 1, {black, red, green, blue, red}},
        {"4 bit, odd width",
         {.width = 3, .height = 1, .bitCount = 4, .palette = {0x000000, 0xFF0000, 0x00FF00},
          .pixels = {0x12, 0x00, 0, 0}},
         3, 1, {red, green, black}},
        {"8 bit, top-down",
         {.width = 2, .height = -2, .bitCount = 8, .palette = {0xFF0000, 0x00FF00, 0x0000FF},
          .pixels = {0, 1, 0, 0, 2, 2, 0, 0}},
         2, 2, {red, green, blue, blue}},
        // Five pixels per row: a block of four and a single one.
        {"24 bit",
         {.width = 5, .height = 2, .bitCount = 24,
          .pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 1, 2, 3, 4, 5, 6, 0,
                     255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 0}},
         5, 2,
         {white, black, black, black, 0xFF070809, red, green, blue, 0xFF030201, 0xFF060504}},
        {"24 bit, top-down",
         {.width = 1, .height = -2, .bitCount = 24, .pixels = {0, 0, 255, 0, 0, 255, 0, 0}},
         1, 2, {red, green}},
        // Without bit-field compression the fourth byte is not alpha.
        {"32 bit, fourth byte ignored",
         {.width = 2, .height = 1, .bitCount = 32, .pixels = {1, 2, 3, 0x00, 4, 5, 6, 0x80}},
         2, 1, {0xFF030201, 0xFF060504}},
        {"32 bit with alpha mask",
         {.width = 2, .height = 1, .bitCount = 32, .compression = 3, .headerSize = 124,
          .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
          .pixels = {1, 2, 3, 0x00, 4, 5, 6, 0x80}},
         2, 1, {0x00030201, 0x80060504}},
        {"32 bit, masks in another order, alpha after the 40-byte header",
         {.width = 1, .height = 1, .bitCount = 32, .compression = 6,
          .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, .pixels = {1, 2, 3, 0x40}},
         1, 1, {0x40010203}},
        // 555 by default; 5 bits scale by rounding: 1 -> 8, 16 -> 132, 31 -> 255.
        {"16 bit 555",
         {.width = 3, .height = 1, .bitCount = 16,
          .pixels = {0xFF, 0x7F, 0x01, 0x00, 0x10, 0x00, 0, 0}},
         3, 1, {white, 0xFF000008, 0xFF000084}},
        // 6-bit green 32 -> 130 (129.5 rounded up), 1 -> 4.
        {"16 bit 565",
         {.width = 2, .height = 1, .bitCount = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F},
          .pixels = {0x00, 0x04, 0x20, 0x00}},
         2, 1, {0xFF008200, 0xFF000400}},
        {"16 bit 4444 with alpha",
         {.width = 1, .height = 1, .bitCount = 16, .compression = 3, .headerSize = 56,
          .masks = {0x0F00, 0x00F0, 0x000F, 0xF000}, .pixels = {0x5A, 0x3F}},
         1, 1, {0x33FF55AA}},
        // 10-bit channels reduce by rounding: 3 -> 1, 512 -> 128, 1023 -> 255; 2-bit alpha 1 -> 85.
        {"32 bit 10-10-10-2",
         {.width = 1, .height = 1, .bitCount = 32, .compression = 3, .headerSize = 124,
          .masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
          .pixels = {0xFF, 0x03, 0x38, 0x40}},
         1, 1, {0x550180FF}},
        // Channels over 16 bits: 18-bit green 2^17 -> 128 (127.5005 rounded), 7-bit blue 3 -> 6.
        {"32 bit with an 18-bit channel",
         {.width = 1, .height = 1, .bitCount = 32, .compression = 3,
          .masks = {0xFE000000, 0x01FFFF80, 0x0000007F}, .pixels = {0x03, 0x00, 0x00, 0xFF}},
         1, 1, {0xFFFF8006}},
        {"OS/2 core header, 3-byte colour table",
         {.width = 2, .height = 1, .bitCount = 8, .headerSize = 12, .palette = {0x0000FF, 0x00FF00},
          .pixels = {1, 0, 0, 0}},
         2, 1, {green, blue}},
        {"OS/2 2.x 16-byte header",
         {.width = 2, .height = 1, .bitCount = 8, .headerSize = 16, .palette = {0x0000FF, 0x00FF00},
          .pixels = {1, 0, 0, 0}},
         2, 1, {green, blue}},
        {"last row without padding",
         {.width = 1, .height = 2, .bitCount = 24, .pixels = {0, 0, 255, 0, 0, 255, 0}},
         1, 2, {green, red}},
    };
    // clang-format on
    for (const PixelCase& c : cases) {
        expectPixels(c);
    }
}

TEST(BmpDecoder, LongRowsGoThroughTheBlockLoopsExactly)
{
    // 24-bit rows of 3 to 11 pixels: blocks of four where the row has the bytes, single pixels
    // after. Pixel k holds the bytes 3k, 3k + 1, 3k + 2 (blue, green, red).
    for (int width = 3; width <= 11; ++width) {
        const int stride = (3 * width + 3) / 4 * 4;
        PixelCase c{"24 bit row", {.width = width, .height = 1, .bitCount = 24}, width, 1, {}};
        c.layout.pixels.resize(static_cast<std::size_t>(stride), 0);
        for (int k = 0; k < width; ++k) {
            for (int i = 0; i < 3; ++i) {
                c.layout.pixels[static_cast<std::size_t>(3 * k + i)] = static_cast<std::uint8_t>(3 * k + i);
            }
            const auto b = static_cast<std::uint32_t>(3 * k);
            c.expected.push_back(0xFF000000 | (b + 2) << 16 | (b + 1) << 8 | b);
        }
        SCOPED_TRACE(width);
        expectPixels(c);
    }
}

TEST(BmpDecoder, TheColorKeyReachesEveryPixelOfALongRow)
{
    // 11 pixels: red at 0, 3 (first block), 5 (second block), 9 and 10 (after the blocks).
    const int width = 11;
    const std::vector<int> keyedAt = {0, 3, 5, 9, 10};
    Bytes row;
    std::vector<std::uint32_t> expected;
    for (int x = 0; x < width; ++x) {
        const bool isRed = std::find(keyedAt.begin(), keyedAt.end(), x) != keyedAt.end();
        const std::uint8_t other = static_cast<std::uint8_t>(x);
        row.insert(row.end(), {isRed ? std::uint8_t{0} : other, 0, isRed ? std::uint8_t{255} : other});
        expected.push_back(isRed ? 0u : 0xFF000000u | std::uint32_t{other} << 16 | other);
    }
    row.resize(36, 0);
    const Bytes file = buildBmp({.width = width, .height = 1, .bitCount = 24, .pixels = row});
    std::vector<std::uint32_t> pixels(width, 0xDEADBEEF);
    const Result<void> decoded = decodePictureInto(file, {}, red, [&](int, int) {
        return Result<PixelRows>::success({pixels.data(), static_cast<std::size_t>(width)});
    });
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(pixels, expected);
}

TEST(BmpDecoder, PaletteIndexesBeyondTheTableAreOpaqueBlack)
{
    // Two colours listed; indexes 2 and 255 have none.
    // clang-format off
    expectPixels({"8 bit", {.width = 4, .height = 1, .bitCount = 8, .palette = {0xFF0000, 0x00FF00},
                            .pixels = {0, 1, 2, 255}},
                  4, 1, {red, green, black, black}});
    // A colour table cut short by the pixel offset (OS/2 writers size it by the offset).
    expectPixels({"table ends at the pixel offset",
                  {.width = 2, .height = 1, .bitCount = 8, .headerSize = 12, .palette = {0xFF0000},
                   .pixels = {0, 1, 0, 0}},
                  2, 1, {red, black}});
    // clang-format on
}

TEST(BmpDecoder, RunLengthEncodingFillsSkippedPixels)
{
    // clang-format off
    const std::vector<PixelCase> cases = {
        // Bottom row: a run of 2, an absolute run of 3 (padded; its last pixel falls past the row
        // and is dropped), end of line. Then a delta (1, 1) from x = 0 skips the middle row and
        // one pixel of the top row, which the end of bitmap cuts short.
        {"RLE8 with delta",
         {.width = 4, .height = 3, .bitCount = 8, .compression = 1, .palette = {0xFF0000, 0x00FF00, 0x0000FF},
          .pixels = {2, 1, 0, 3, 0, 2, 1, 0, 0, 0, 0, 2, 1, 1, 1, 2, 0, 1}},
         4, 3,
         {skip, blue, skip, skip,
          skip, skip, skip, skip,
          green, green, red, blue}},
        // Runs alternate the two nibbles; an absolute run of 3 nibbles takes 2 bytes.
        {"RLE4",
         {.width = 5, .height = 2, .bitCount = 4, .compression = 2, .palette = {0xFF0000, 0x00FF00, 0x0000FF},
          .pixels = {5, 0x12, 0, 0, 0, 3, 0x01, 0x20, 0, 1}},
         5, 2, {red, green, blue, skip, skip, green, blue, green, blue, green}},
        // A run longer than the row is clipped at the row's end.
        {"RLE8 run past the row end",
         {.width = 2, .height = 1, .bitCount = 8, .compression = 1, .palette = {0xFF0000},
          .pixels = {9, 0, 0, 1}},
         2, 1, {red, red}},
        // A run of 2, an absolute run of 3 pixels (9 bytes and a pad byte).
        {"RLE24",
         {.width = 5, .height = 1, .bitCount = 24, .compression = 4, .headerSize = 64,
          .pixels = {2, 0, 0, 255, 0, 3, 255, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0, 1}},
         5, 1, {red, red, blue, green, white}},
        // The same code with the 40-byte header, whose data is no JPEG.
        {"RLE24 with a 40-byte header",
         {.width = 2, .height = 1, .bitCount = 24, .compression = 4, .pixels = {2, 255, 0, 0, 0, 1}},
         2, 1, {blue, blue}},
        {"no end-of-bitmap after the last full row",
         {.width = 2, .height = 1, .bitCount = 8, .compression = 1, .palette = {0xFF0000}, .pixels = {2, 0}},
         2, 1, {red, red}},
    };
    // clang-format on
    for (const PixelCase& c : cases) {
        expectPixels(c);
    }
}

// The rows are decoded from the top of the picture down, each from where its codes begin: rows
// entered by a delta mid-row or past their end, and rows a delta jumps over.
TEST(BmpDecoder, RunLengthRowsEnteredByADeltaStartWhereItLands)
{
    // clang-format off
    const std::vector<PixelCase> cases = {
        // A run of 2, a delta (1, 2) over the middle row to x = 3 of the top one, a run of 1 that
        // fills it; the file ends there.
        {"RLE8 delta over a row, no end code",
         {.width = 4, .height = 3, .bitCount = 8, .compression = 1, .palette = {0xFF0000, 0x00FF00},
          .pixels = {2, 0, 0, 2, 1, 2, 1, 1}},
         4, 3,
         {skip, skip, skip, green,
          skip, skip, skip, skip,
          red, red, skip, skip}},
        // A delta lands past the top row's end: its run is dropped and the row stays skipped.
        {"RLE8 delta past the row end",
         {.width = 2, .height = 2, .bitCount = 8, .compression = 1, .palette = {0xFF0000, 0x00FF00},
          .pixels = {2, 0, 0, 2, 5, 1, 3, 1}},
         2, 2,
         {skip, skip,
          red, red}},
        // A run, an absolute run, a run cut short by the end of bitmap, a row to each.
        {"RLE8 rows of runs",
         {.width = 3, .height = 3, .bitCount = 8, .compression = 1, .palette = {0xFF0000, 0x00FF00, 0x0000FF},
          .pixels = {3, 0, 0, 0, 0, 3, 2, 1, 0, 0, 0, 0, 2, 2, 0, 1}},
         3, 3,
         {blue, blue, skip,
          blue, green, red,
          red, red, red}},
    };
    // clang-format on
    for (const PixelCase& c : cases) {
        expectPixels(c);
    }
}

struct MalformedCase {
    const char* name;
    Bytes bytes;
    std::string error;
    DecodeLimits limits = {};
};

Bytes truncated(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

TEST(BmpDecoder, MalformedFilesAreRejectedWithTheReason)
{
    const Bytes rgb2x2 = buildBmp({.width = 2, .height = 2, .bitCount = 24, .pixels = Bytes(16, 0)});
    const std::vector<MalformedCase> cases = {
        {"empty", {}, "Not a BMP file: it does not start with \"BM\""},
        {"other signature", {'B', 'A', 0, 0}, "Not a BMP file: it does not start with \"BM\""},
        {"file header only", truncated(rgb2x2, 14), "The BMP header is truncated"},
        {"info header cut", truncated(rgb2x2, 30), "The BMP header is truncated"},
        {"header size 66", buildBmp({.headerSize = 66, .pixels = Bytes(4, 0)}), "Unsupported BMP header size 66"},
        {"pixels cut", truncated(rgb2x2, 54 + 9),
         "The file is truncated: the pixels need 14 bytes, only 9 are present"},
        {"huge dimensions", buildBmp({.width = 3000000, .height = 2000000, .pixels = Bytes(4, 0)}),
         "The image is 3000000 x 2000000 pixels, larger than the limit of 65536 x 65536"},
        {"too many pixels", buildBmp({.width = 16384, .height = 16385, .pixels = Bytes(4, 0)}),
         "The image is 16384 x 16385 pixels, more than the limit of 268435456 pixels"},
        {"over the caller's limit", rgb2x2, "The image is 2 x 2 pixels, larger than the limit of 1 x 4", {1, 4}},
        {"bit count 3", buildBmp({.bitCount = 3, .pixels = Bytes(4, 0)}), "Unsupported bit count 3"},
        {"bit count 64", buildBmp({.bitCount = 64, .pixels = Bytes(8, 0)}), "64-bit BMP files are not supported"},
        {"planes 0", buildBmp({.pixels = Bytes(4, 0), .planes = 0}), "Invalid number of colour planes 0 (must be 1)"},
        {"negative width", buildBmp({.width = -2, .pixels = Bytes(4, 0)}), "Invalid width -2"},
        {"zero height", buildBmp({.height = 0, .pixels = Bytes(4, 0)}), "Invalid height 0"},
        {"RLE8 with 4 bits", buildBmp({.bitCount = 4, .compression = 1, .pixels = {0, 1}}),
         "RLE8 compression needs 8 bits per pixel, not 4"},
        {"top-down RLE", buildBmp({.height = -1, .bitCount = 8, .compression = 1, .pixels = {0, 1}}),
         "A run-length encoded BMP file cannot be top-down"},
        {"RLE without end", buildBmp({.width = 4, .height = 2, .bitCount = 8, .compression = 1, .pixels = {2, 0}}),
         "The run-length encoded pixels end before the end of the image"},
        {"RLE absolute run cut", buildBmp({.width = 4, .bitCount = 8, .compression = 1, .pixels = {0, 4, 1}}),
         "The run-length encoded pixels end before the end of the image"},
        {"embedded JPEG", buildBmp({.bitCount = 0, .compression = 4, .headerSize = 124, .pixels = {0xFF, 0xD8}}),
         "JPEG-compressed BMP files are not supported"},
        // Compression 4 with a 40-byte header is JPEG on Windows and RLE24 on OS/2: the data says.
        {"JPEG data behind a 40-byte header",
         buildBmp({.bitCount = 24, .compression = 4, .pixels = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}}),
         "JPEG-compressed BMP files are not supported"},
        {"JPEG data behind an OS/2 header",
         buildBmp({.bitCount = 24, .compression = 4, .headerSize = 64, .pixels = {0xFF, 0xD8, 0xFF, 0xDB, 0, 0x43}}),
         "JPEG-compressed BMP files are not supported"},
        {"embedded PNG", buildBmp({.bitCount = 0, .compression = 5, .pixels = {0x89, 'P', 'N', 'G'}}),
         "PNG-compressed BMP files are not supported"},
        {"PNG data behind an OS/2 header",
         buildBmp({.bitCount = 24,
                   .compression = 5,
                   .headerSize = 64,
                   .pixels = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}}),
         "PNG-compressed BMP files are not supported"},
        {"OS/2 Huffman", buildBmp({.bitCount = 1, .compression = 3, .headerSize = 64, .pixels = {0, 0}}),
         "Huffman-compressed BMP files are not supported"},
        {"mask with a gap",
         buildBmp({.bitCount = 16, .compression = 3, .masks = {0xF000, 0x0F00, 0x00F1}, .pixels = {0, 0, 0, 0}}),
         "Bit-field mask 0x000000F1 is not contiguous"},
        {"masks overlap",
         buildBmp({.bitCount = 16, .compression = 3, .masks = {0xF800, 0x0FE0, 0x001F}, .pixels = {0, 0, 0, 0}}),
         "The bit-field masks overlap"},
        {"mask wider than the pixel",
         buildBmp({.bitCount = 16, .compression = 3, .masks = {0xF8000, 0x07E0, 0x001F}, .pixels = {0, 0, 0, 0}}),
         "Bit-field mask 0x000F8000 does not fit 16-bit pixels"},
        {"pixel offset past the end", buildBmp({.pixels = Bytes(4, 0), .dataOffset = 1000}),
         "The pixel data offset 1000 lies outside the file"},
        {"pixel offset inside the header", buildBmp({.pixels = Bytes(40, 0), .dataOffset = 20}),
         "The pixel data offset 20 overlaps the headers"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeResult result = decodeBmp(c.bytes, c.limits);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.value.pixels.empty());
    }
}

// A handful of bytes that claim a gigabyte of picture: refused with the reason, by the headers and
// a pass over the codes, before the decoder asks for a single pixel of memory.
TEST(BmpDecoder, SizeBombsAreRefusedBeforeAnyPixelIsAllocated)
{
    const std::string truncatedRuns = "The run-length encoded pixels end before the end of the image";
    const std::string nothing = "the file describes only 0 of the picture's 268435456 pixels";
    Bytes skips;
    for (int i = 0; i < 40; ++i) {
        skips.insert(skips.end(), {0, 2, 255, 255});
    }
    skips.insert(skips.end(), {0, 1});
    // clang-format off
    const std::vector<MalformedCase> cases = {
        {"RLE8 16384 x 16384, end at once",
         buildBmp({.width = 16384, .height = 16384, .bitCount = 8, .compression = 1, .pixels = {0, 1}}), nothing},
        {"RLE8 16384 x 16384, no end code",
         buildBmp({.width = 16384, .height = 16384, .bitCount = 8, .compression = 1, .pixels = {4, 0}}), truncatedRuns},
        {"RLE4 65536 x 4096, end at once",
         buildBmp({.width = 65536, .height = 4096, .bitCount = 4, .compression = 2, .pixels = {0, 1}}), nothing},
        {"RLE4 65536 x 4096, no end code",
         buildBmp({.width = 65536, .height = 4096, .bitCount = 4, .compression = 2, .pixels = {}, .dataOffset = 118}),
         "The pixel data offset 118 lies outside the file"},
        {"OS/2 RLE24 16384 x 16384, huge skips",
         buildBmp({.width = 16384, .height = 16384, .bitCount = 24, .compression = 4, .headerSize = 64,
                   .pixels = skips}),
         "the file describes only 0 of the picture's 268435456 pixels"},
        {"RLE24 65536 x 4096, a run then the end",
         buildBmp({.width = 65536, .height = 4096, .bitCount = 24, .compression = 4, .pixels = {255, 1, 2, 3, 0, 1}}),
         "the file describes only 255 of the picture's 268435456 pixels"},
        {"RLE24 16384 x 16384, no end code",
         buildBmp({.width = 16384, .height = 16384, .bitCount = 24, .compression = 4, .pixels = {9, 1, 2, 3}}),
         truncatedRuns},
    };
    // clang-format on
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LE(c.bytes.size(), 256u);
        bool asked = false;
        const Result<void> result = decodePictureInto(c.bytes, {}, 0, [&](int, int) {
            asked = true;
            return Result<PixelRows>::failure("allocated");
        });
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(asked) << "no pixel memory is asked for";
        EXPECT_EQ(checkPicture(c.bytes).error, c.error) << "the check refuses it the same way";
    }
}

// Skips stay legitimate: up to 2^24 pixels a picture may be all skipped, above that half of it.
TEST(BmpDecoder, SparsePicturesAreBoundedByTheirData)
{
    // 65536 x 512 = 2^25 pixels; every row gets `perRow` pixels from runs of at most 255.
    auto halfWritten = [](int lastRowShort) {
        Bytes codes;
        for (int row = 0; row < 512; ++row) {
            int left = 32768 - (row == 511 ? lastRowShort : 0);
            while (left > 0) {
                const int run = std::min(left, 255);
                codes.insert(codes.end(), {static_cast<std::uint8_t>(run), 1});
                left -= run;
            }
            codes.insert(codes.end(), {0, 0});
        }
        return buildBmp({.width = 65536, .height = 512, .bitCount = 8, .compression = 1, .pixels = codes});
    };
    auto endAtOnce = [](int width, int height) {
        return buildBmp({.width = width, .height = height, .bitCount = 8, .compression = 1, .pixels = {0, 1}});
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;  // empty: allowed
    };
    const std::vector<Case> cases = {
        {"2^24 pixels, all skipped", endAtOnce(4096, 4096), ""},
        {"one row more, all skipped", endAtOnce(4096, 4097),
         "the file describes only 0 of the picture's 16781312 pixels"},
        {"2^25 pixels, half written", halfWritten(0), ""},
        {"2^25 pixels, one pixel short of half", halfWritten(1),
         "the file describes only 16777215 of the picture's 33554432 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<PictureSize> checked = checkPicture(c.bytes);
        EXPECT_EQ(checked.ok, c.error.empty());
        EXPECT_EQ(checked.error, c.error);
    }
    // An allowed sparse picture decodes with its skipped pixels transparent.
    const DecodeResult small = decodeBmp(endAtOnce(3, 2));
    ASSERT_TRUE(small.ok) << small.error;
    EXPECT_EQ(small.value.pixels, std::vector<std::uint32_t>(6, skip));
}

// A cancel reaches the decoder between rows and between codes; progress shows on the way.
TEST(BmpDecoder, ACancelledDecodeStopsWithItsReason)
{
    const Bytes rgb = vexil::testing::makeBmp(
        64, 64, [](int x, int y) { return std::uint32_t(x * y); }, 24);
    Bytes codes;
    for (int row = 0; row < 64; ++row) {
        codes.insert(codes.end(), {64, 1, 0, 0});
    }
    const Bytes rle = buildBmp({.width = 64, .height = 64, .bitCount = 8, .compression = 1, .pixels = codes});
    for (const Bytes* file : {&rgb, &rle}) {
        std::vector<std::uint32_t> pixels(64 * 64);
        DecodeControl control;
        const Result<void> whole = decodePictureInto(
            *file, {}, 0,
            [&](int, int) {
                return Result<PixelRows>::success({pixels.data(), 64});
            },
            &control);
        EXPECT_TRUE(whole.ok) << whole.error;
        control.cancel();
        const Result<void> cancelled = decodePictureInto(
            *file, {}, 0,
            [&](int, int) {
                return Result<PixelRows>::success({pixels.data(), 64});
            },
            &control);
        EXPECT_FALSE(cancelled.ok);
        EXPECT_EQ(cancelled.error, decodeCancelledReason);
    }
}

// Where a big picture decoded into rows `stride` wide, prefilled with 0xDEADBEEF, differs from
// expected(x, y); past the picture's width the prefill must stay. How many pixels, and the first.
struct Mismatches {
    int count = 0;
    std::string first;
};

Mismatches mismatches(const std::vector<std::uint32_t>& pixels, int width, int height, std::size_t stride,
                      const std::function<std::uint32_t(int x, int y)>& expected)
{
    Mismatches found;
    for (int y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < stride; ++x) {
            const std::uint32_t want = x < std::size_t(width) ? expected(int(x), y) : 0xDEADBEEF;
            if (pixels[std::size_t(y) * stride + x] != want && found.count++ == 0) {
                found.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return found;
}

// A picture big enough to be converted in bands on several threads: every row lands in its place
// (bottom-up and top-down, into rows wider than the picture), the colour key reaches every band,
// and a cancel stops them all.
TEST(BmpDecoder, ABigPictureConvertedInBandsPutsEveryRowInItsPlace)
{
    // Over the size that is banded, with a height that four bands do not divide evenly.
    constexpr int width = 2048, height = 2051;
    constexpr std::size_t stride = width + 3;
    constexpr std::uint32_t magenta = 0xFF00FF;
    // Unique below 2^23; magenta at the start of a row in every band.
    const auto rgb = [](int x, int y) {
        return x == 0 && y % 512 == 100 ? magenta : std::uint32_t(y) << 11 | std::uint32_t(x);
    };
    for (const bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        BmpLayout layout{.width = width, .height = topDown ? -height : height, .bitCount = 24};
        layout.pixels.reserve(std::size_t(width) * 3 * height);
        for (int stored = 0; stored < height; ++stored) {
            const int y = topDown ? stored : height - 1 - stored;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t c = rgb(x, y);
                layout.pixels.insert(layout.pixels.end(),
                                     {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
            }
        }
        const Bytes file = buildBmp(layout);
        std::vector<std::uint32_t> pixels(stride * height, 0xDEADBEEF);
        const auto rowsFor = [&](int, int) { return Result<PixelRows>::success({pixels.data(), stride}); };
        const Result<void> decoded = decodePictureInto(file, {}, 0xFF000000 | magenta, rowsFor);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        const Mismatches wrong = mismatches(pixels, width, height, stride, [&](int x, int y) {
            const std::uint32_t c = rgb(x, y);
            return c == magenta ? 0 : 0xFF000000 | c;
        });
        EXPECT_EQ(wrong.count, 0) << "first at " << wrong.first;

        DecodeControl control;
        control.cancel();
        const Result<void> cancelled = decodePictureInto(file, {}, 0, rowsFor, &control);
        EXPECT_FALSE(cancelled.ok);
        EXPECT_EQ(cancelled.error, decodeCancelledReason);
    }
}

// A run-length encoded picture big enough to be decoded in bands: rows a delta jumps over at each
// place a band may start, rows entered mid-row by a delta from another band, the colour key in
// every band, and a cancel.
TEST(BmpDecoder, ABigRunLengthPictureDecodedInBandsPutsEveryRowInItsPlace)
{
    constexpr int width = 2048, height = 2051;
    constexpr std::size_t stride = width + 3;
    constexpr int keyIndex = 77;
    constexpr std::uint32_t magenta = 0xFF00FF;
    std::vector<std::uint32_t> palette(256);
    for (std::uint32_t i = 0; i < 256; ++i)
        palette[i] = i == keyIndex ? magenta : i << 16 | (255 - i) << 8 | ((i * 3) & 0xFF);
    // Each stored row: a run, an absolute run of three, a run to the row's end. Five rows end early
    // in a delta (5, 3) that skips two rows: the first row of every band of two, three or four
    // (bands start at height * b / n from the top) is a skipped one, and the row after it is
    // entered at x 15 from the band below.
    constexpr int deltaRows[] = {510, 681, 1023, 1365, 1536};
    const auto deltaRow = [&](int row) {
        return std::find(std::begin(deltaRows), std::end(deltaRows), row) != std::end(deltaRows);
    };
    const auto firstRun = [](int row) { return row % 200 + 1; };
    const auto index = [&](int row, int x) -> int {  // x from where the row's codes begin
        if (x < firstRun(row))
            return (row * 5) % 256;
        if (x < firstRun(row) + 3)
            return (row + x) % 256;
        return (row * 7) % 256;
    };
    Bytes codes;
    for (int row = 0; row < height; ++row) {
        if (deltaRow(row)) {
            codes.insert(codes.end(), {10, std::uint8_t((row * 5) % 256), 0, 2, 5, 3});
            row += 2;
            continue;
        }
        const int first = firstRun(row);
        codes.insert(codes.end(), {std::uint8_t(first), std::uint8_t(index(row, 0)), 0, 3});
        for (int x = first; x < first + 3; ++x)
            codes.push_back(std::uint8_t(index(row, x)));
        codes.push_back(0);
        // The rest in runs of at most 255; past the row's end they are dropped.
        for (int left = width - first - 3; left > 0; left -= 255)
            codes.insert(codes.end(), {std::uint8_t(std::min(left, 255)), std::uint8_t(index(row, width - 1))});
        codes.insert(codes.end(), {0, 0});
    }
    codes.insert(codes.end(), {0, 1});
    const Bytes file = buildBmp(
        {.width = width, .height = height, .bitCount = 8, .compression = 1, .palette = palette, .pixels = codes});

    const auto keyed = [&](int paletteIndex) -> std::uint32_t {
        const std::uint32_t c = palette[std::size_t(paletteIndex)];
        return c == magenta ? 0 : 0xFF000000 | c;
    };
    const auto expected = [&](int y, int x) -> std::uint32_t {
        const int row = height - 1 - y;
        int entered = 0;
        for (int d : deltaRows) {
            if (row == d)
                return x < 10 ? keyed((row * 5) % 256) : skip;
            if (row == d + 1 || row == d + 2)
                return skip;
            if (row == d + 3)
                entered = 15;
        }
        return x < entered ? skip : keyed(index(row, x - entered));
    };
    std::vector<std::uint32_t> pixels(stride * height, 0xDEADBEEF);
    const auto rowsFor = [&](int, int) { return Result<PixelRows>::success({pixels.data(), stride}); };
    const Result<void> decoded = decodePictureInto(file, {}, 0xFF000000 | magenta, rowsFor);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    const Mismatches wrong = mismatches(pixels, width, height, stride, [&](int x, int y) { return expected(y, x); });
    EXPECT_EQ(wrong.count, 0) << "first at " << wrong.first;

    // A cancel once the rows are being written (progress is reported only from there) stops the
    // bands. A decode may still end first on a busy machine, so it is tried a few times.
    bool stopped = false;
    for (int attempt = 0; attempt < 20 && !stopped; ++attempt) {
        DecodeControl control;
        std::thread canceller([&control] {
            while (control.permille() == 0 && !control.cancelled())
                std::this_thread::yield();
            control.cancel();
        });
        const Result<void> result = decodePictureInto(file, {}, 0, rowsFor, &control);
        control.cancel();
        canceller.join();
        if (!result.ok) {
            EXPECT_EQ(result.error, decodeCancelledReason);
            stopped = true;
        }
    }
    EXPECT_TRUE(stopped);
}

TEST(BmpDecoder, BandsNeverOutnumberTheCpusTheThreadMayUse)
{
    // On a thread held to one CPU a big picture is one band: more would only queue for that CPU.
    int bands = 0;
    std::thread worker([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        int first = 0;
        while (!CPU_ISSET(first, &set)) {
            ++first;
        }
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        bands = detail::bandCount(std::int64_t{1} << 30, 1);
    });
    worker.join();
    EXPECT_EQ(bands, 1);
}

}  // namespace
}  // namespace vexil::bitmap
