// Every format's size bombs: a few bytes whose header claims a huge picture are refused before
// the picture's memory exists, with the BMP decoder's reason, and the table of formats serves
// the file dialogs and the graphics layer alike.

#include "vexil/bitmap/picture.h"
#include "vexil/bitmap/picture_format.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexil::bitmap {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The image goes through Qt's writer into memory. A failed save is reported but does not stop the
// caller, which then gets whatever bytes were written.
Bytes encode(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return Bytes(data.begin(), data.end());
}

// Overwrites two bytes in place, high byte first, so at + 1 must already lie inside the vector;
// 16384 is stored as 0x40 0x00.
void putU16BigEndian(Bytes& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = std::uint8_t(value >> 8);
    bytes[at + 1] = std::uint8_t(value);
}

void putU32BigEndian(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    putU16BigEndian(bytes, at, std::uint16_t(value >> 16));
    putU16BigEndian(bytes, at + 2, std::uint16_t(value));
}

// Bitwise CRC-32 in the reflected form that PNG uses for its chunk checksums, starting from all
// ones and inverted at the end.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
            // polynomial is mixed in only for a set bit, without a branch.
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
    // The walk starts behind the two-byte start marker and steps from segment to segment. The
    // bound at + 9 keeps every byte touched below, up to at + 8, inside the file.
    for (std::size_t at = 2; at + 9 < jpeg.size();) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xC0 || marker == 0xC2) {
            // In a baseline (0xC0) or progressive (0xC2) frame header the height comes before the
            // width, after marker, length and one precision byte.
            putU16BigEndian(jpeg, at + 5, std::uint16_t(height));
            putU16BigEndian(jpeg, at + 7, std::uint16_t(width));
            return jpeg;
        }
        // The stored length counts its own two bytes but not the two of the marker, hence the
        // extra 2.
        at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
    }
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
    // The checksum covers the chunk type and the 13 header bytes, 17 from offset 12, so it must be
    // computed after both sizes are patched. With a stale one a reader could refuse the file as
    // damaged instead of judging its size.
    putU32BigEndian(png, 29, crc32(png.data() + 12, 17));
    return png;
}

// 1 x 1 image of one colour on a screen of the given size.
Bytes gifOnScreen(std::uint16_t screenWidth, std::uint16_t screenHeight, std::uint16_t frameWidth = 1,
                  std::uint16_t frameHeight = 1)
{
    Bytes gif = {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0,   0,
                 0,   0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 1,    0,    0x3B};
    // GIF stores its sizes low byte first. Offsets 6 to 9 hold the screen and 24 to 27 the frame;
    // the compressed data stays that of a single pixel whatever they claim.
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

// The peak resident size of the whole process, which Linux gives in KiB. It never falls, so the
// difference of two calls shows only growth beyond the earlier peak.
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
        const long before = peakKiB();
        const Result<PictureSize> checked = checkPicture(c.bytes);
        const DecodeResult decoded = decodePicture(c.bytes);
        ASSERT_FALSE(checked.ok);
        ASSERT_FALSE(decoded.ok);
        // Only the start is compared, because the rest of some reasons depends on how many bytes
        // the encoder produced.
        EXPECT_EQ(checked.error.substr(0, c.error.size()), c.error) << checked.error;
        EXPECT_EQ(decoded.error, checked.error);
        // The allowance is 64 MiB, while 16384 x 16384 pixels at four bytes each would take 1 GiB.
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
    // The frame covers 8192 * 2048 = 16777216 of the screen's 33554432 pixels. The size the frame
    // claims is what counts here, as its data still holds one pixel.
    EXPECT_TRUE(half.ok) << half.error;
}

TEST(PictureLimits, OneTableNamesEveryFormatForTheDialogAndTheGraphicsLayer)
{
    EXPECT_EQ(picturePatterns(), "*.bmp;*.png;*.jpg;*.jpeg;*.gif");
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(0xFF000000);
    struct Case {
        std::string_view name;
        Bytes bytes;
        int d3dxFileFormat;
    };
    // GIF shares the value 0 with BMP, so the number alone does not identify the format.
    const std::vector<Case> cases = {{"bmp", encode(image, "BMP"), 0},
                                     {"png", encode(image, "PNG"), 3},
                                     {"jpeg", encode(image, "JPEG"), 1},
                                     {"gif", gifOnScreen(2, 2), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureFormat* format = findPictureFormat(c.bytes);
        // Must be an ASSERT, since the pointer is dereferenced right after.
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->name, c.name);
        EXPECT_EQ(format->d3dxFileFormat, c.d3dxFileFormat);
        EXPECT_TRUE(checkPicture(c.bytes).ok) << checkPicture(c.bytes).error;
    }
    // The start of a PBM file, a real format outside the table, gives null rather than a nearest
    // match.
    EXPECT_EQ(findPictureFormat(Bytes{'P', '1', '\n'}), nullptr);
}

}  // namespace
}  // namespace vexil::bitmap
