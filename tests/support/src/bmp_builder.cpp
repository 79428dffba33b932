/*
 * Assembles BMP files in memory, byte by byte. makeBmp turns a pixel function into padded
 * bottom-up rows and passes them in a BmpLayout to buildBmp, which writes the file header, info
 * header, masks, palette and pixels in that order. buildBmp writes the layout's fields as given
 * without checking that they agree, so a test can also describe a malformed file.
 */
#include <vexil/testing/bmp_builder.h>

#include <stdexcept>

namespace vexil::testing {

void putLe16(Bytes& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putLe32(Bytes& out, std::uint32_t value)
{
    putLe16(out, value & 0xFFFF);
    putLe16(out, value >> 16);
}

Bytes buildBmp(const BmpLayout& layout)
{
    Bytes info;
    putLe32(info, layout.headerSize);
    // The 12-byte header holds only 16-bit width and height, planes and bit count; larger width or
    // height values lose their upper bits in putLe16.
    if (layout.headerSize == 12) {
        putLe16(info, static_cast<std::uint32_t>(layout.width));
        putLe16(info, static_cast<std::uint32_t>(layout.height));
        putLe16(info, layout.planes);
        putLe16(info, layout.bitCount);
    } else {
        putLe32(info, static_cast<std::uint32_t>(layout.width));
        putLe32(info, static_cast<std::uint32_t>(layout.height));
        putLe16(info, layout.planes);
        putLe16(info, layout.bitCount);
        putLe32(info, layout.compression);
        putLe32(info, static_cast<std::uint32_t>(layout.pixels.size()));
        putLe32(info, 2835);
        putLe32(info, 2835);
        putLe32(info, static_cast<std::uint32_t>(layout.palette.size()));
        putLe32(info, 0);
        // The fields so far fill exactly 40 bytes. A longer header holds the masks from byte 40 on
        // and is then zero-filled to its size; with a 40-byte header they follow it, so they must
        // be added after the resize, which would cut them off.
        const bool masksInside = layout.headerSize > 40;
        for (std::size_t i = 0; masksInside && i < layout.masks.size(); ++i)
            putLe32(info, layout.masks[i]);
        info.resize(layout.headerSize, 0);
        for (std::size_t i = 0; !masksInside && i < layout.masks.size(); ++i)
            putLe32(info, layout.masks[i]);
    }
    for (std::uint32_t color : layout.palette) {
        info.push_back(static_cast<std::uint8_t>(color));
        info.push_back(static_cast<std::uint8_t>(color >> 8));
        info.push_back(static_cast<std::uint8_t>(color >> 16));
        // Palette entries take three bytes after a 12-byte header and four after the others.
        if (layout.headerSize != 12)
            info.push_back(0);
    }
    // A negative dataOffset asks for the real position: 14 bytes of file header plus everything in
    // info, so 54 for a 40-byte header without masks or palette. A given offset changes only this
    // field; the pixels stay where they are.
    const std::uint32_t offset = layout.dataOffset >= 0 ? static_cast<std::uint32_t>(layout.dataOffset)
                                                        : static_cast<std::uint32_t>(14 + info.size());
    Bytes file = {'B', 'M'};
    putLe32(file, static_cast<std::uint32_t>(14 + info.size() + layout.pixels.size()));
    putLe32(file, 0);
    putLe32(file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), layout.pixels.begin(), layout.pixels.end());
    return file;
}

Bytes makeBmp(int width, int height, const PixelFunction& rgb, std::uint16_t bitCount)
{
    if (bitCount != 24 && bitCount != 32)
        throw std::invalid_argument("makeBmp writes 24 or 32 bits per pixel");
    const std::size_t bytesPerPixel = bitCount / 8;
    // Rows are rounded up to a multiple of four bytes: 3 pixels at 24 bits take 9 bytes and are
    // stored in 12.
    const std::size_t rowBytes = (std::size_t(width) * bytesPerPixel + 3) & ~std::size_t(3);
    BmpLayout layout;
    layout.width = width;
    layout.height = height;  // positive: rows are stored bottom-up
    layout.bitCount = bitCount;
    layout.pixels.reserve(rowBytes * std::size_t(height));
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t rowStart = layout.pixels.size();
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = rgb(x, y);
            layout.pixels.push_back(static_cast<std::uint8_t>(c));
            layout.pixels.push_back(static_cast<std::uint8_t>(c >> 8));
            layout.pixels.push_back(static_cast<std::uint8_t>(c >> 16));
            if (bytesPerPixel == 4)
                layout.pixels.push_back(0);
        }
        layout.pixels.resize(rowStart + rowBytes, 0);
    }
    return buildBmp(layout);
}

}  // namespace vexil::testing
