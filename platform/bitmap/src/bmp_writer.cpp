#include <vexil/bitmap/bmp_writer.h>

#include <QSaveFile>
#include <QString>

namespace vexil::bitmap {

namespace {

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

FileCreateError::FileCreateError(const std::string& fileName)
    : std::runtime_error("Cannot create file " + fileName), fileName_(fileName)
{
}

std::vector<std::uint8_t> encodeBmp32(const Dib& dib)
{
    // Dib's own limits keep the image well below 4 GiB, so every field fits its 32 bits.
    const std::size_t imageSize = dib.bytesPerLine() * static_cast<std::size_t>(dib.height());
    std::vector<std::uint8_t> bytes(bmpHeaderSize + imageSize);
    std::uint8_t* out = bytes.data();

    *out++ = 'B';
    *out++ = 'M';
    put32(out, static_cast<std::uint32_t>(bytes.size()));
    put16(out, 0);
    put16(out, 0);
    put32(out, static_cast<std::uint32_t>(bmpHeaderSize));

    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(dib.width()));
    put32(out, static_cast<std::uint32_t>(dib.height()));  // positive: bottom row first
    put16(out, 1);                                          // planes
    put16(out, 32);                                         // bits per pixel
    put32(out, 0);                                          // BI_RGB
    put32(out, static_cast<std::uint32_t>(imageSize));
    put32(out, 0);  // horizontal resolution
    put32(out, 0);  // vertical resolution
    put32(out, 0);  // colours used
    put32(out, 0);  // important colours

    for (int row = dib.height() - 1; row >= 0; --row) {
        const Dib::Pixel* pixel = dib.scanLine(row);
        for (int column = 0; column < dib.width(); ++column) {
            // The fourth byte of a BI_RGB pixel is reserved and always written as 0.
            put32(out, pixel[column] & 0x00FFFFFFu);
        }
    }
    return bytes;
}

void saveBmp32(const Dib& dib, const std::string& fileName)
{
    const std::vector<std::uint8_t> bytes = encodeBmp32(dib);

    QSaveFile file(QString::fromStdString(fileName));
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw FileCreateError(fileName);
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        file.cancelWriting();
        throw FileCreateError(fileName);
    }
    if (!file.commit())
        throw FileCreateError(fileName);
}

}  // namespace vexil::bitmap
