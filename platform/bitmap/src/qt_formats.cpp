// PNG, JPEG and GIF as far as the size check needs them: the signature, the size the header
// claims, and a bound on the pixels the rest of the file can describe.

#include "qt_picture.h"

#include "byte_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vexil::bitmap::detail {
namespace {

std::uint32_t readU32BigEndian(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint16_t readU16BigEndian(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// --- PNG: the signature, then IHDR (width, height, bit depth, colour type).

constexpr std::array<std::uint8_t, 8> pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t pngHeaderEnd = 8 + 8 + 13;

struct PngHeader {
    std::int64_t width = 0;
    std::int64_t height = 0;
    int bitsPerPixel = 0;
};

bool readPngHeader(std::span<const std::uint8_t> bytes, PngHeader& header)
{
    if (bytes.size() < pngHeaderEnd || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        return false;
    }
    header.width = readU32BigEndian(bytes.data() + 16);
    header.height = readU32BigEndian(bytes.data() + 20);
    const int depth = bytes[24];
    int channels = 4;
    switch (bytes[25]) {
    case 0:  // grey
    case 3:  // palette
        channels = 1;
        break;
    case 4:  // grey and alpha
        channels = 2;
        break;
    case 2:  // RGB
        channels = 3;
        break;
    default:
        break;
    }
    header.bitsPerPixel = std::max(1, depth * channels);
    return true;
}

// Deflate packs at most 1032 bytes into one (a 258-byte match in two bits), and every pixel
// takes its bits in the inflated rows.
Result<std::int64_t> pngDescribable(std::span<const std::uint8_t> bytes, std::int64_t width, std::int64_t height,
                                    const DecodeLimits&)
{
    PngHeader header;
    const std::int64_t pixels = width * height;
    if (!readPngHeader(bytes, header)) {
        return Result<std::int64_t>::success(pixels);
    }
    const auto data = static_cast<std::int64_t>(bytes.size() - pngHeaderEnd);
    return Result<std::int64_t>::success(std::min(pixels, data * 1032 * 8 / header.bitsPerPixel));
}

bool pngSize(std::span<const std::uint8_t> head, std::int64_t& width, std::int64_t& height)
{
    PngHeader header;
    if (!readPngHeader(head, header)) {
        return false;
    }
    width = header.width;
    height = header.height;
    return true;
}

// Chunks follow the signature: length, type, data, CRC. The pixels start at the first IDAT.
bool pngPixelsStart(std::span<const std::uint8_t> known, std::uint64_t& at)
{
    at = pngSignature.size();
    while (at + 8 <= known.size()) {
        const std::uint8_t* chunk = known.data() + at;
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0) {
            return true;
        }
        at += 12 + std::uint64_t{readU32BigEndian(chunk)};
    }
    return false;
}

// --- JPEG: markers up to the frame header (SOF), whose height and width follow its precision.

struct JpegFrame {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool arithmetic = false;
    std::size_t at = 0;  // where the frame header starts
};

bool isFrameMarker(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool findJpegFrame(std::span<const std::uint8_t> bytes, JpegFrame& frame)
{
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) {
            return false;
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            at += 2;  // no length
            continue;
        }
        if (isFrameMarker(marker)) {
            if (at + 9 > bytes.size()) {
                return false;
            }
            frame.height = readU16BigEndian(bytes.data() + at + 5);
            frame.width = readU16BigEndian(bytes.data() + at + 7);
            frame.arithmetic = marker >= 0xC9;
            frame.at = at;
            return true;
        }
        at += 2 + readU16BigEndian(bytes.data() + at + 2);
    }
    return false;
}

// Huffman-coded scans spend at least one bit on every 8 x 8 block (its DC difference), so the
// bytes after the frame header can describe at most 512 pixels each. Arithmetic coding has no
// such floor.
Result<std::int64_t> jpegDescribable(std::span<const std::uint8_t> bytes, std::int64_t width, std::int64_t height,
                                     const DecodeLimits&)
{
    JpegFrame frame;
    const std::int64_t pixels = width * height;
    if (!findJpegFrame(bytes, frame) || frame.arithmetic) {
        return Result<std::int64_t>::success(pixels);
    }
    const auto scan = static_cast<std::int64_t>(bytes.size() - frame.at);
    return Result<std::int64_t>::success(std::min(pixels, scan * 512));
}

bool jpegSize(std::span<const std::uint8_t> head, std::int64_t& width, std::int64_t& height)
{
    JpegFrame frame;
    if (!findJpegFrame(head, frame)) {
        return false;
    }
    width = frame.width;
    height = frame.height;
    return true;
}

// --- GIF: the logical screen, its colour table, then extensions and image descriptors.

constexpr std::size_t gifScreenEnd = 13;

std::size_t colorTableSize(std::uint8_t flags)
{
    return (flags & 0x80) != 0 ? 3 * (std::size_t{2} << (flags & 7)) : 0;
}

// Skips data sub-blocks from `at`; the offset after their terminator, or past the end.
std::size_t skipSubBlocks(std::span<const std::uint8_t> bytes, std::size_t at)
{
    while (at < bytes.size() && bytes[at] != 0) {
        at += 1 + bytes[at];
    }
    return at + 1;
}

// The picture is the logical screen; the first image drawn on it is what the file describes
// of it (the rest of the screen is background). The image's own size is checked as a picture's.
Result<std::int64_t> gifDescribable(std::span<const std::uint8_t> bytes, std::int64_t width, std::int64_t height,
                                    const DecodeLimits& limits)
{
    using R = Result<std::int64_t>;
    if (bytes.size() < gifScreenEnd) {
        return R::success(width * height);
    }
    std::size_t at = gifScreenEnd + colorTableSize(bytes[10]);
    while (at < bytes.size()) {
        const std::uint8_t block = bytes[at];
        if (block == 0x21) {
            at = skipSubBlocks(bytes, at + 2);
            continue;
        }
        if (block != 0x2C || at + 10 > bytes.size()) {
            break;
        }
        const std::int64_t left = readU16(bytes.data() + at + 1);
        const std::int64_t top = readU16(bytes.data() + at + 3);
        const std::int64_t frameWidth = readU16(bytes.data() + at + 5);
        const std::int64_t frameHeight = readU16(bytes.data() + at + 7);
        if (const Result<std::int64_t> size = checkImageSize(frameWidth, frameHeight, limits); !size.ok) {
            return R::failure(size.error);
        }
        const std::int64_t shownWidth = std::clamp<std::int64_t>(width - left, 0, frameWidth);
        const std::int64_t shownHeight = std::clamp<std::int64_t>(height - top, 0, frameHeight);
        return R::success(shownWidth * shownHeight);
    }
    return R::success(0);
}

bool gifSize(std::span<const std::uint8_t> head, std::int64_t& width, std::int64_t& height)
{
    if (head.size() < gifScreenEnd) {
        return false;
    }
    width = readU16(head.data() + 6);
    height = readU16(head.data() + 8);
    return true;
}

}  // namespace

bool isPng(std::span<const std::uint8_t> head)
{
    return head.size() >= pngSignature.size() && std::equal(pngSignature.begin(), pngSignature.end(), head.begin());
}

bool isJpeg(std::span<const std::uint8_t> head)
{
    return head.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8;
}

bool isGif(std::span<const std::uint8_t> head)
{
    return head.size() >= 6 &&
           (std::memcmp(head.data(), "GIF87a", 6) == 0 || std::memcmp(head.data(), "GIF89a", 6) == 0);
}

const QtFormat qtPng{"png", pngDescribable, pngSize, pngPixelsStart};
const QtFormat qtJpeg{"jpeg", jpegDescribable, jpegSize, nullptr};
const QtFormat qtGif{"gif", gifDescribable, gifSize, nullptr};

}  // namespace vexil::bitmap::detail
