/*
 * Builds uncompressed BMP files in memory, with 32 or 24 bits per pixel, and saves the 32-bit kind
 * to disk. Each encoder sizes its buffer for headers and pixels up front, lets putHeaders fill the
 * start, and goes on writing from the pointer it returns. No write checks bounds, so the size
 * computed first must match what the loops put out. Rows are stored bottom first, as the positive
 * height in the header promises.
 */
#include <vexil/bitmap/bmp_writer.h>

#include <vexil/files/atomic_file.h>

namespace vexil::bitmap {

namespace {

// The cursor is taken by reference and left just past the value. Shifting puts the low byte first
// on any machine: 0x1234 becomes 34 12.
void put16(std::uint8_t*& out, std::uint16_t value)
{
    *out++ = static_cast<std::uint8_t>(value);
    *out++ = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t*& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        *out++ = static_cast<std::uint8_t>(value >> shift);
}

}  // namespace

// An empty reason also drops the line break, so the message then ends with the file name.
FileCreateError::FileCreateError(const std::string& fileName, const std::string& reason)
    : std::runtime_error("Cannot create file " + fileName + (reason.empty() ? "" : "\n" + reason)),
      fileName_(fileName),
      reason_(reason)
{
}

// The 14-byte file header and the 40-byte information header of an uncompressed bitmap with a
// positive height (bottom row first) and no colour table.
static std::uint8_t* putHeaders(std::uint8_t* out, int width, int height, int bitCount, std::size_t imageSize,
                                std::uint32_t pixelsPerMetre)
{
    *out++ = 'B';
    *out++ = 'M';
    put32(out, static_cast<std::uint32_t>(bmpHeaderSize + imageSize));
    put16(out, 0);
    put16(out, 0);
    // Offset of the pixels from the start of the file. With no colour table they follow the
    // headers directly, so it equals the header size.
    put32(out, static_cast<std::uint32_t>(bmpHeaderSize));

    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);  // planes
    put16(out, static_cast<std::uint16_t>(bitCount));
    put32(out, 0);  // BI_RGB
    put32(out, static_cast<std::uint32_t>(imageSize));
    put32(out, pixelsPerMetre);  // horizontal resolution
    put32(out, pixelsPerMetre);  // vertical resolution
    put32(out, 0);               // colours used
    put32(out, 0);               // important colours
    // The 14 + 40 bytes written above must add up to bmpHeaderSize, because the buffers and the
    // pixel offset are sized by it.
    return out;
}

std::vector<std::uint8_t> encodeBmp32(const Dib& dib)
{
    // Dib's own limits keep the image well below 4 GiB, so every field fits its 32 bits.
    const std::size_t imageSize = dib.bytesPerLine() * static_cast<std::size_t>(dib.height());
    std::vector<std::uint8_t> bytes(bmpHeaderSize + imageSize);
    std::uint8_t* out = putHeaders(bytes.data(), dib.width(), dib.height(), 32, imageSize, 0);

    for (int row = dib.height() - 1; row >= 0; --row) {
        const Dib::Pixel* pixel = dib.scanLine(row);
        for (int column = 0; column < dib.width(); ++column) {
            // The fourth byte of a BI_RGB pixel is reserved and always written as 0.
            put32(out, pixel[column] & 0x00FFFFFFu);
        }
    }
    return bytes;
}

// The header encodeBmp32 would write, without pixels. Whoever adds them must supply the rows
// bottom first. Four-byte pixels need no row padding, so 3 x 2 gives an image size of 24.
std::array<std::uint8_t, bmpHeaderSize> bmp32Header(int width, int height)
{
    std::array<std::uint8_t, bmpHeaderSize> header{};
    const std::size_t imageSize =
        static_cast<std::size_t>(width) * sizeof(Dib::Pixel) * static_cast<std::size_t>(height);
    putHeaders(header.data(), width, height, 32, imageSize, 0);
    return header;
}

std::vector<std::uint8_t> encodeBmp24(const Picture& picture)
{
    // Rows are padded to a multiple of four bytes: width 5 takes 15 bytes, and (15 + 3) with the
    // low two bits cleared is 16.
    const std::size_t rowBytes = (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t(3);
    const std::size_t imageSize = rowBytes * static_cast<std::size_t>(picture.height);
    // The zero fill also supplies the padding bytes, which the pixel loop skips.
    std::vector<std::uint8_t> bytes(bmpHeaderSize + imageSize, 0);
    std::uint8_t* rows = putHeaders(bytes.data(), picture.width, picture.height, 24, imageSize, 2835);  // 72 dpi
    for (int y = 0; y < picture.height; ++y) {
        const std::uint32_t* pixel = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
        // The picture is stored top-down, so row 0 lands in the last slot of the file. Computing
        // each row's start afresh also steps over the padding.
        std::uint8_t* out = rows + static_cast<std::size_t>(picture.height - 1 - y) * rowBytes;
        for (int x = 0; x < picture.width; ++x) {
            *out++ = static_cast<std::uint8_t>(pixel[x]);
            *out++ = static_cast<std::uint8_t>(pixel[x] >> 8);
            *out++ = static_cast<std::uint8_t>(pixel[x] >> 16);
        }
    }
    return bytes;
}

// Encoding finishes before the file is touched, so running out of memory there leaves an existing
// file alone.
Result<void, files::FileFailure> saveBmp32(const Dib& dib, const std::string& fileName)
{
    const std::vector<std::uint8_t> bytes = encodeBmp32(dib);
    return files::writeFileAtomically(fileName, [&](files::ContentSink& sink) {
        return sink.write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    });
}

}  // namespace vexil::bitmap
