#include "bmp_format.h"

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

BmpFormatResult fail(std::string reason)
{
    BmpFormatResult result;
    result.error = std::move(reason);
    return result;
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

bool headerFamily(std::uint32_t size, HeaderFamily& family)
{
    if (size == 12) {
        family = HeaderFamily::core;
        return true;
    }
    if (size == 40 || size == 52 || size == 56 || size == 108 || size == 124) {
        family = HeaderFamily::windows;
        return true;
    }
    if (size >= 16 && size <= 64 && size % 4 == 0) {
        family = HeaderFamily::os2;
        return true;
    }
    return false;
}

struct InfoFields {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = compressionNone;
    std::uint32_t colorsUsed = 0;
};

InfoFields readInfoFields(const std::uint8_t* info, std::uint32_t headerSize, HeaderFamily family)
{
    InfoFields fields;
    if (family == HeaderFamily::core) {
        fields.width = readU16(info + 4);
        fields.height = readU16(info + 6);
        fields.planes = readU16(info + 8);
        fields.bitCount = readU16(info + 10);
        return fields;
    }
    fields.width = readS32(info + 4);
    fields.height = readS32(info + 8);
    fields.planes = readU16(info + 12);
    fields.bitCount = readU16(info + 14);
    if (headerSize >= 20) {
        fields.compression = readU32(info + 16);
    }
    if (headerSize >= 36) {
        fields.colorsUsed = readU32(info + 32);
    }
    return fields;
}

// Maps compression and bit count to an encoding, or gives the reason it is not supported.
std::string chooseEncoding(const InfoFields& fields, HeaderFamily family, std::uint32_t headerSize,
                           BmpFormat& format)
{
    const std::uint32_t bits = fields.bitCount;
    const std::string bitsText = std::to_string(bits);
    switch (fields.compression) {
    case compressionNone:
        if (bits == 1 || bits == 2 || bits == 4 || bits == 8) {
            format.encoding = BmpEncoding::palette;
        } else if (bits == 16) {
            format.encoding = BmpEncoding::bitFields;
            format.masks = {0x7C00, 0x03E0, 0x001F, 0};
        } else if (bits == 24) {
            format.encoding = BmpEncoding::rgb24;
        } else if (bits == 32) {
            // Without bit-field compression the fourth byte is not alpha.
            format.encoding = BmpEncoding::bitFields;
            format.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
        } else if (bits == 64) {
            return "64-bit BMP files are not supported";
        } else {
            return "Unsupported bit count " + bitsText;
        }
        return {};
    case compressionRle8:
        if (bits != 8) {
            return "RLE8 compression needs 8 bits per pixel, not " + bitsText;
        }
        format.encoding = BmpEncoding::rle8;
        return {};
    case compressionRle4:
        if (bits != 4) {
            return "RLE4 compression needs 4 bits per pixel, not " + bitsText;
        }
        format.encoding = BmpEncoding::rle4;
        return {};
    case compressionBitFields:
    case compressionAlphaBitFields:
        if (family != HeaderFamily::windows) {
            if (fields.compression == compressionBitFields) {
                return "Huffman-compressed BMP files are not supported";
            }
            break;
        }
        if (bits != 16 && bits != 32) {
            return "Bit-field compression needs 16 or 32 bits per pixel, not " + bitsText;
        }
        format.encoding = BmpEncoding::bitFields;
        return {};
    case compressionJpeg:
        // OS/2 uses the code for 24-bit run-length encoding; a 40-byte header is shared by both.
        if (bits == 24 && (family == HeaderFamily::os2 || headerSize == 40)) {
            format.encoding = BmpEncoding::rle24;
            return {};
        }
        if (family == HeaderFamily::windows) {
            return "JPEG-compressed BMP files are not supported";
        }
        break;
    case compressionPng:
        if (family == HeaderFamily::windows) {
            return "PNG-compressed BMP files are not supported";
        }
        break;
    default:
        break;
    }
    return "Unsupported compression " + std::to_string(fields.compression);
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

}  // namespace

BmpFormatResult readBmpFormat(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        return fail("Not a BMP file: it does not start with \"BM\"");
    }
    if (bytes.size() < fileHeaderSize + 4) {
        return fail("The BMP header is truncated");
    }
    const std::uint8_t* info = bytes.data() + fileHeaderSize;
    const std::uint32_t headerSize = readU32(info);
    HeaderFamily family{};
    if (!headerFamily(headerSize, family)) {
        return fail("Unsupported BMP header size " + std::to_string(headerSize));
    }
    if (bytes.size() < fileHeaderSize + headerSize) {
        return fail("The BMP header is truncated");
    }

    const InfoFields fields = readInfoFields(info, headerSize, family);
    if (fields.planes != 1) {
        return fail("Invalid number of colour planes " + std::to_string(fields.planes) + " (must be 1)");
    }
    if (fields.width <= 0) {
        return fail("Invalid width " + std::to_string(fields.width));
    }
    // A negative height marks top-down rows; the most negative value has no positive twin.
    if (fields.height == 0 || fields.height == std::numeric_limits<std::int32_t>::min()) {
        return fail("Invalid height " + std::to_string(fields.height));
    }

    BmpFormatResult result;
    BmpFormat& format = result.format;
    format.bitCount = static_cast<int>(fields.bitCount);
    format.topDown = fields.height < 0;
    if (std::string reason = chooseEncoding(fields, family, headerSize, format); !reason.empty()) {
        return fail(std::move(reason));
    }
    const bool runLength = format.encoding == BmpEncoding::rle4 || format.encoding == BmpEncoding::rle8 ||
                           format.encoding == BmpEncoding::rle24;
    if (runLength && format.topDown) {
        return fail("A run-length encoded BMP file cannot be top-down");
    }

    const std::int64_t width = fields.width;
    const std::int64_t height = format.topDown ? -fields.height : fields.height;
    if (width > limits.maxWidth || height > limits.maxHeight) {
        return fail("The image is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, larger than the limit of " + std::to_string(limits.maxWidth) + " x " +
                    std::to_string(limits.maxHeight));
    }
    // Both factors are below 2^31 here, so the product fits.
    if (width * height > limits.maxPixels) {
        return fail("The image is " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels, more than the limit of " + std::to_string(limits.maxPixels) + " pixels");
    }
    format.width = static_cast<int>(width);
    format.height = static_cast<int>(height);

    // Masks sit inside the larger Windows headers, or follow a 40-byte one.
    std::size_t tableStart = fileHeaderSize + headerSize;
    const bool explicitMasks = fields.compression == compressionBitFields ||
                               fields.compression == compressionAlphaBitFields;
    if (format.encoding == BmpEncoding::bitFields && explicitMasks) {
        if (headerSize == 40) {
            const std::size_t count = fields.compression == compressionAlphaBitFields ? 4 : 3;
            if (bytes.size() < tableStart + 4 * count) {
                return fail("The BMP header is truncated");
            }
            for (std::size_t i = 0; i < count; ++i) {
                format.masks[i] = readU32(bytes.data() + tableStart + 4 * i);
            }
            tableStart += 4 * count;
        } else {
            for (std::size_t i = 0; i < 3; ++i) {
                format.masks[i] = readU32(info + 40 + 4 * i);
            }
            if (headerSize >= 56) {
                format.masks[3] = readU32(info + 52);
            }
        }
        if (std::string reason = checkMasks(format); !reason.empty()) {
            return fail(std::move(reason));
        }
    }

    const std::uint32_t dataOffset = readU32(bytes.data() + 10);
    if (dataOffset >= bytes.size()) {
        return fail("The pixel data offset " + std::to_string(dataOffset) + " lies outside the file");
    }
    if (dataOffset < tableStart) {
        return fail("The pixel data offset " + std::to_string(dataOffset) + " overlaps the headers");
    }
    format.dataOffset = dataOffset;

    // The colour table runs up to the pixel data. Files that list fewer colours than the bit
    // count allows leave the rest opaque black, so an index beyond the table is still safe.
    format.palette.fill(0xFF000000);
    if (fields.bitCount <= 8) {
        const std::size_t entrySize = family == HeaderFamily::core ? 3 : 4;
        const std::size_t indexCount = std::size_t{1} << fields.bitCount;
        std::size_t count = fields.colorsUsed == 0 ? indexCount : std::min<std::size_t>(fields.colorsUsed, indexCount);
        count = std::min(count, (dataOffset - tableStart) / entrySize);
        const std::uint8_t* entry = bytes.data() + tableStart;
        for (std::size_t i = 0; i < count; ++i, entry += entrySize) {
            format.palette[i] = 0xFF000000u | std::uint32_t{entry[2]} << 16 | std::uint32_t{entry[1]} << 8 | entry[0];
        }
    }

    if (!runLength) {
        const std::uint64_t rowBits = static_cast<std::uint64_t>(width) * fields.bitCount;
        format.rowStride = static_cast<std::size_t>((rowBits + 31) / 32 * 4);
        // The last row's padding may be missing; its pixels may not.
        const std::uint64_t needed = format.rowStride * static_cast<std::uint64_t>(height - 1) + (rowBits + 7) / 8;
        const std::uint64_t present = bytes.size() - dataOffset;
        if (present < needed) {
            return fail("The file is truncated: the pixels need " + std::to_string(needed) + " bytes, only " +
                        std::to_string(present) + " are present");
        }
    }

    result.ok = true;
    return result;
}

}  // namespace vexil::bitmap::detail
