#include "bmp_format.h"

#include "bmp_decoder_internal.h"

#include <vexil/bitmap/pixel.h>

#include "byte_reader.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace vexil::bitmap::detail {
namespace {

constexpr std::size_t fileHeaderSize = 14;

// Compression codes of the info header.
constexpr std::uint32_t compressionNone = 0;
constexpr std::uint32_t compressionRle8 = 1;
constexpr std::uint32_t compressionRle4 = 2;
constexpr std::uint32_t compressionBitFields = 3;  // Huffman 1D in OS/2 headers
constexpr std::uint32_t compressionJpeg = 4;       // RLE24 in OS/2 headers
constexpr std::uint32_t compressionPng = 5;
constexpr std::uint32_t compressionAlphaBitFields = 6;

enum class HeaderFamily {
    core,     // 12 bytes, 16-bit sizes, 3-byte colour table entries
    os2,      // OS/2 2.x, 16 to 64 bytes; fields left out count as zero
    windows,  // 40, 52, 56, 108 or 124 bytes
};

// Where the fields every info header has stand, and how wide they are.
struct HeaderLayout {
    std::size_t heightAt;
    std::size_t planesAt;
    std::size_t bitCountAt;
    bool shortSizes;               // 16-bit unsigned width and height instead of 32-bit signed
    std::size_t paletteEntrySize;  // blue, green, red (and a pad byte in the longer headers)
};

constexpr HeaderLayout coreLayout{6, 8, 10, true, 3};
constexpr HeaderLayout infoLayout{8, 12, 14, false, 4};

// Info header sizes: minSize to maxSize in steps of 4. The first row that matches decides, so
// the Windows sizes come before the OS/2 range they lie in.
struct HeaderKind {
    std::uint32_t minSize;
    std::uint32_t maxSize;
    HeaderFamily family;
    const HeaderLayout* layout;
};

constexpr std::array<HeaderKind, 7> headerKinds{{
    {12, 12, HeaderFamily::core, &coreLayout},
    {40, 40, HeaderFamily::windows, &infoLayout},
    {52, 52, HeaderFamily::windows, &infoLayout},
    {56, 56, HeaderFamily::windows, &infoLayout},
    {108, 108, HeaderFamily::windows, &infoLayout},
    {124, 124, HeaderFamily::windows, &infoLayout},
    {16, 64, HeaderFamily::os2, &infoLayout},
}};

// Fields beyond the bit count, present when the header reaches them.
constexpr std::size_t compressionAt = 16;
constexpr std::size_t colorsUsedAt = 32;
constexpr std::size_t masksAt = 40;      // red, green, blue in headers longer than 40 bytes
constexpr std::size_t alphaMaskAt = 52;  // in headers of 56 bytes and more

// Bit counts of uncompressed pixels and how they are read.
struct UncompressedKind {
    std::uint32_t bitCount;
    BmpEncoding encoding;
    std::array<std::uint32_t, 4> masks;
};

constexpr std::array<UncompressedKind, 7> uncompressedKinds{{
    {1, BmpEncoding::palette, {}},
    {2, BmpEncoding::palette, {}},
    {4, BmpEncoding::palette, {}},
    {8, BmpEncoding::palette, {}},
    {16, BmpEncoding::bitFields, {0x7C00, 0x03E0, 0x001F, 0}},
    {24, BmpEncoding::rgb24, {}},
    // Without bit-field compression the fourth byte is not alpha.
    {32, BmpEncoding::bitFields, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
}};

template <typename T>
Result<T> fail(std::string reason)
{
    return Result<T>::failure(std::move(reason));
}

std::string hex(std::uint32_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 28; shift >= 0; shift -= 4) {
        text += digits[(value >> shift) & 0xF];
    }
    return text;
}

struct FileHeader {
    std::uint32_t dataOffset = 0;
};

struct DibHeader {
    std::uint32_t size = 0;
    HeaderFamily family = HeaderFamily::core;
    const HeaderLayout* layout = &coreLayout;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative for top-down rows
    std::uint32_t planes = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = compressionNone;
    std::uint32_t colorsUsed = 0;
};

// A picture file of another format that the pixel data holds, told by its signature.
enum class Embedded { none, jpeg, png };

Embedded embeddedFormat(std::span<const std::uint8_t> bytes, std::uint32_t dataOffset)
{
    static constexpr std::array<std::uint8_t, 8> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (dataOffset >= bytes.size())
        return Embedded::none;
    const std::span<const std::uint8_t> data = bytes.subspan(dataOffset);
    // Start of image, then the first marker.
    if (data.size() >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF && data[3] >= 0xC0 && data[3] != 0xFF)
        return Embedded::jpeg;
    if (data.size() >= png.size() && std::equal(png.begin(), png.end(), data.begin()))
        return Embedded::png;
    return Embedded::none;
}

struct Encoding {
    BmpEncoding kind = BmpEncoding::palette;
    std::array<std::uint32_t, 4> masks{};
};

bool runLength(BmpEncoding encoding)
{
    return encoding == BmpEncoding::rle4 || encoding == BmpEncoding::rle8 || encoding == BmpEncoding::rle24;
}

// The file header, and the size field of the info header after it.
Result<FileHeader> readFileHeader(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        return fail<FileHeader>("Not a BMP file: it does not start with \"BM\"");
    }
    if (bytes.size() < fileHeaderSize + 4) {
        return fail<FileHeader>("The BMP header is truncated");
    }
    return Result<FileHeader>::success({readU32(bytes.data() + 10)});
}

// The info header's fields, by its kind, with the sizes and planes checked.
Result<DibHeader> readDibHeader(std::span<const std::uint8_t> bytes)
{
    const std::uint8_t* info = bytes.data() + fileHeaderSize;
    DibHeader header;
    header.size = readU32(info);
    const auto kind = std::find_if(headerKinds.begin(), headerKinds.end(), [&](const HeaderKind& k) {
        return header.size >= k.minSize && header.size <= k.maxSize && (header.size - k.minSize) % 4 == 0;
    });
    if (kind == headerKinds.end()) {
        return fail<DibHeader>("Unsupported BMP header size " + std::to_string(header.size));
    }
    if (bytes.size() < fileHeaderSize + header.size) {
        return fail<DibHeader>("The BMP header is truncated");
    }
    header.family = kind->family;
    header.layout = kind->layout;

    const HeaderLayout& layout = *kind->layout;
    auto optionalField = [&](std::size_t at) { return header.size >= at + 4 ? readU32(info + at) : 0; };
    header.width = layout.shortSizes ? std::int64_t{readU16(info + 4)} : std::int64_t{readS32(info + 4)};
    header.height = layout.shortSizes ? std::int64_t{readU16(info + layout.heightAt)}
                                      : std::int64_t{readS32(info + layout.heightAt)};
    header.planes = readU16(info + layout.planesAt);
    header.bitCount = readU16(info + layout.bitCountAt);
    header.compression = optionalField(compressionAt);
    header.colorsUsed = optionalField(colorsUsedAt);

    if (header.planes != 1) {
        return fail<DibHeader>("Invalid number of colour planes " + std::to_string(header.planes) + " (must be 1)");
    }
    if (header.width <= 0) {
        return fail<DibHeader>("Invalid width " + std::to_string(header.width));
    }
    // A negative height marks top-down rows; the most negative value has no positive twin.
    if (header.height == 0 || header.height == std::numeric_limits<std::int32_t>::min()) {
        return fail<DibHeader>("Invalid height " + std::to_string(header.height));
    }
    return Result<DibHeader>::success(header);
}

// Maps compression and bit count to an encoding, or gives the reason it is not supported.
Result<Encoding> chooseEncoding(const DibHeader& header, Embedded embedded)
{
    const std::uint32_t bits = header.bitCount;
    const std::string bitsText = std::to_string(bits);
    switch (header.compression) {
    case compressionNone: {
        const auto kind = std::find_if(uncompressedKinds.begin(), uncompressedKinds.end(),
                                       [&](const UncompressedKind& k) { return k.bitCount == bits; });
        if (kind != uncompressedKinds.end()) {
            return Result<Encoding>::success({kind->encoding, kind->masks});
        }
        if (bits == 64) {
            return fail<Encoding>("64-bit BMP files are not supported");
        }
        return fail<Encoding>("Unsupported bit count " + bitsText);
    }
    case compressionRle8:
        if (bits != 8) {
            return fail<Encoding>("RLE8 compression needs 8 bits per pixel, not " + bitsText);
        }
        return Result<Encoding>::success({BmpEncoding::rle8, {}});
    case compressionRle4:
        if (bits != 4) {
            return fail<Encoding>("RLE4 compression needs 4 bits per pixel, not " + bitsText);
        }
        return Result<Encoding>::success({BmpEncoding::rle4, {}});
    case compressionBitFields:
    case compressionAlphaBitFields:
        if (header.family != HeaderFamily::windows) {
            if (header.compression == compressionBitFields) {
                return fail<Encoding>("Huffman-compressed BMP files are not supported");
            }
            break;
        }
        if (bits != 16 && bits != 32) {
            return fail<Encoding>("Bit-field compression needs 16 or 32 bits per pixel, not " + bitsText);
        }
        return Result<Encoding>::success({BmpEncoding::bitFields, {}});
    case compressionJpeg:
        // OS/2 uses the code for 24-bit run-length encoding; a 40-byte header is shared by both,
        // so the data's signature tells.
        if (embedded == Embedded::jpeg) {
            return fail<Encoding>("JPEG-compressed BMP files are not supported");
        }
        if (bits == 24 && (header.family == HeaderFamily::os2 || header.size == 40)) {
            return Result<Encoding>::success({BmpEncoding::rle24, {}});
        }
        if (header.family == HeaderFamily::windows) {
            return fail<Encoding>("JPEG-compressed BMP files are not supported");
        }
        break;
    case compressionPng:
        if (header.family == HeaderFamily::windows || embedded == Embedded::png) {
            return fail<Encoding>("PNG-compressed BMP files are not supported");
        }
        break;
    default:
        break;
    }
    return fail<Encoding>("Unsupported compression " + std::to_string(header.compression));
}

std::string checkMasks(const BmpFormat& format)
{
    const auto& masks = format.masks;
    if ((masks[0] | masks[1] | masks[2]) == 0) {
        return "The bit-field masks hold no colour";
    }
    std::uint32_t seen = 0;
    for (std::uint32_t mask : masks) {
        if (mask == 0) {
            continue;
        }
        const std::uint32_t low = mask >> std::countr_zero(mask);
        if ((low & (low + 1)) != 0) {
            return "Bit-field mask " + hex(mask) + " is not contiguous";
        }
        if (format.bitCount == 16 && mask > 0xFFFF) {
            return "Bit-field mask " + hex(mask) + " does not fit 16-bit pixels";
        }
        if ((seen & mask) != 0) {
            return "The bit-field masks overlap";
        }
        seen |= mask;
    }
    return {};
}

// Reads masks that sit inside the larger Windows headers or follow a 40-byte one, and checks
// them. Gives where the headers and masks end: the start of a colour table.
Result<std::size_t> readMasks(std::span<const std::uint8_t> bytes, const DibHeader& header, BmpFormat& format)
{
    const std::uint8_t* info = bytes.data() + fileHeaderSize;
    std::size_t end = fileHeaderSize + header.size;
    const bool explicitMasks = header.compression == compressionBitFields ||
                               header.compression == compressionAlphaBitFields;
    if (format.encoding != BmpEncoding::bitFields || !explicitMasks) {
        return Result<std::size_t>::success(end);
    }
    if (header.size == 40) {
        const std::size_t count = header.compression == compressionAlphaBitFields ? 4 : 3;
        if (bytes.size() < end + 4 * count) {
            return fail<std::size_t>("The BMP header is truncated");
        }
        for (std::size_t i = 0; i < count; ++i) {
            format.masks[i] = readU32(bytes.data() + end + 4 * i);
        }
        end += 4 * count;
    } else {
        for (std::size_t i = 0; i < 3; ++i) {
            format.masks[i] = readU32(info + masksAt + 4 * i);
        }
        if (header.size >= alphaMaskAt + 4) {
            format.masks[3] = readU32(info + alphaMaskAt);
        }
    }
    if (std::string reason = checkMasks(format); !reason.empty()) {
        return fail<std::size_t>(std::move(reason));
    }
    return Result<std::size_t>::success(end);
}

// The colour table runs up to the pixel data. Files that list fewer colours than the bit count
// allows leave the rest opaque black, so an index beyond the table is still safe.
void readColorTable(std::span<const std::uint8_t> bytes, const DibHeader& header, std::size_t tableStart,
                    std::size_t dataOffset, std::array<std::uint32_t, 256>& palette)
{
    palette.fill(0xFF000000);
    if (header.bitCount > 8) {
        return;
    }
    const std::size_t entrySize = header.layout->paletteEntrySize;
    const std::size_t indexCount = std::size_t{1} << header.bitCount;
    std::size_t count = header.colorsUsed == 0 ? indexCount : std::min<std::size_t>(header.colorsUsed, indexCount);
    count = std::min(count, (dataOffset - tableStart) / entrySize);
    const std::uint8_t* entry = bytes.data() + tableStart;
    for (std::size_t i = 0; i < count; ++i, entry += entrySize) {
        palette[i] = opaqueAlpha | std::uint32_t{entry[2]} << 16 | std::uint32_t{entry[1]} << 8 | entry[0];
    }
}

// The padded row length of uncompressed pixels, once the file is known to hold every row.
Result<std::size_t> rowStride(std::span<const std::uint8_t> bytes, const BmpFormat& format)
{
    const std::uint64_t rowBits =
        static_cast<std::uint64_t>(format.width) * static_cast<std::uint64_t>(format.bitCount);
    const std::uint64_t stride = (rowBits + 31) / 32 * 4;
    // The last row's padding may be missing; its pixels may not.
    const std::uint64_t needed = stride * static_cast<std::uint64_t>(format.height - 1) + (rowBits + 7) / 8;
    const std::uint64_t present = bytes.size() - format.dataOffset;
    if (present < needed) {
        return fail<std::size_t>("The file is truncated: the pixels need " + std::to_string(needed) + " bytes, only " +
                                 std::to_string(present) + " are present");
    }
    return Result<std::size_t>::success(static_cast<std::size_t>(stride));
}

}  // namespace

Result<BmpFormat> readBmpFormat(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    const Result<FileHeader> file = readFileHeader(bytes);
    if (!file.ok) {
        return fail<BmpFormat>(file.error);
    }
    const Result<DibHeader> dib = readDibHeader(bytes);
    if (!dib.ok) {
        return fail<BmpFormat>(dib.error);
    }
    const DibHeader& header = dib.value;

    const Result<Encoding> encoding = chooseEncoding(header, embeddedFormat(bytes, file.value.dataOffset));
    if (!encoding.ok) {
        return fail<BmpFormat>(encoding.error);
    }
    BmpFormat format;
    format.bitCount = static_cast<int>(header.bitCount);
    format.topDown = header.height < 0;
    format.encoding = encoding.value.kind;
    format.masks = encoding.value.masks;
    if (runLength(format.encoding) && format.topDown) {
        return fail<BmpFormat>("A run-length encoded BMP file cannot be top-down");
    }

    const std::int64_t height = format.topDown ? -header.height : header.height;
    if (const Result<std::int64_t> size = checkImageSize(header.width, height, limits); !size.ok) {
        return fail<BmpFormat>(size.error);
    }
    format.width = static_cast<int>(header.width);
    format.height = static_cast<int>(height);

    const Result<std::size_t> tableStart = readMasks(bytes, header, format);
    if (!tableStart.ok) {
        return fail<BmpFormat>(tableStart.error);
    }

    const std::uint32_t dataOffset = file.value.dataOffset;
    if (dataOffset >= bytes.size()) {
        return fail<BmpFormat>("The pixel data offset " + std::to_string(dataOffset) + " lies outside the file");
    }
    if (dataOffset < tableStart.value) {
        return fail<BmpFormat>("The pixel data offset " + std::to_string(dataOffset) + " overlaps the headers");
    }
    format.dataOffset = dataOffset;
    readColorTable(bytes, header, tableStart.value, dataOffset, format.palette);

    if (!runLength(format.encoding)) {
        const Result<std::size_t> stride = rowStride(bytes, format);
        if (!stride.ok) {
            return fail<BmpFormat>(stride.error);
        }
        format.rowStride = stride.value;
    }
    return Result<BmpFormat>::success(std::move(format));
}

std::uint64_t bmpBytesNeeded(std::span<const std::uint8_t> head, std::uint64_t fileSize)
{
    const Result<FileHeader> file = readFileHeader(head);
    const Result<DibHeader> dib = file.ok ? readDibHeader(head) : Result<DibHeader>::failure({});
    // Pixels behind a data offset past the head may be another format's file: read it all.
    if (!dib.ok || std::uint64_t{file.value.dataOffset} + 8 > head.size()) {
        return fileSize;
    }
    const Embedded embedded = embeddedFormat(head, file.value.dataOffset);
    const Result<Encoding> encoding = chooseEncoding(dib.value, embedded);
    if (!encoding.ok || embedded != Embedded::none) {
        return fileSize;
    }
    const auto width = static_cast<std::uint64_t>(dib.value.width);
    const auto height = static_cast<std::uint64_t>(dib.value.height < 0 ? -dib.value.height : dib.value.height);
    // Far past any limit: the headers alone refuse it.
    if (width > (1u << 24) || height > (1u << 24)) {
        return std::min<std::uint64_t>(fileSize, head.size());
    }
    std::uint64_t pixelBytes = 0;
    if (runLength(encoding.value.kind)) {
        // The longest stream that still moves on: four bytes a pixel (a delta of one), an end of
        // line a row, an end of bitmap.
        pixelBytes = 4 * width * height + 2 * height + 2;
    } else {
        pixelBytes = (width * dib.value.bitCount + 31) / 32 * 4 * height;
    }
    return std::min(fileSize, std::uint64_t{file.value.dataOffset} + pixelBytes);
}

}  // namespace vexil::bitmap::detail
