#pragma once

// The formats read through Qt's image readers, behind their rows of the format table. Qt's
// readers believe a header's size; each format here also says how many pixels its bytes can
// describe at most, so that a few bytes that claim a huge picture are refused before the reader
// allocates it, in the words of our own decoder.

#include "vexil/bitmap/decode_control.h"
#include "vexil/bitmap/picture.h"

#include <cstdint>
#include <span>
#include <string>

namespace vexil::bitmap::detail {

struct QtFormat {
    // The reader's name for the format.
    const char* readerName;
    // The most of a claimed width x height picture's pixels the file's bytes can describe, or the
    // reason they are refused (a frame over the limits).
    Result<std::int64_t> (*describable)(std::span<const std::uint8_t> bytes, std::int64_t width, std::int64_t height,
                                        const DecodeLimits& limits);
    // The picture's size as its first bytes give it; false when they do not tell. Where a reader's
    // own claim differs (Qt names a GIF's first frame, but delivers its whole screen), this one
    // is what the decode allocates.
    bool (*headerSize)(std::span<const std::uint8_t> head, std::int64_t& width, std::int64_t& height);
    // For a format whose metadata may come before the pixels at any length (nullptr: it fits
    // the fixed allowance): true with `at` where the pixels' data starts when `known` shows it,
    // else false with `at` where the next unread header lies.
    bool (*pixelsStart)(std::span<const std::uint8_t> known, std::uint64_t& at);
};

extern const QtFormat qtPng;
extern const QtFormat qtJpeg;
extern const QtFormat qtGif;

bool isPng(std::span<const std::uint8_t> head);
bool isJpeg(std::span<const std::uint8_t> head);
bool isGif(std::span<const std::uint8_t> head);

Result<PictureSize> checkWithQt(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                const QtFormat& format);
// A cancel ends Qt's reader at its next read of the bytes, within a few kilobytes of data.
Result<void> decodeWithQt(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t colorKey,
                          const RowsFor& rowsFor, DecodeControl* control, const QtFormat& format);
// No compressed picture of these formats needs more than a few bytes a pixel besides its
// metadata; a file longer than that holds something else behind the picture. `known` is what was
// read so far: metadata that runs past it asks for more.
std::uint64_t qtBytesNeeded(std::span<const std::uint8_t> known, std::uint64_t fileSize, const QtFormat& format);

// The refusal of bytes that no row knows: "Unknown picture format", or "Unsupported picture
// format <name>" for one that Qt would read but pictures do not come in.
std::string unsupportedFormatReason(std::span<const std::uint8_t> bytes);

}  // namespace vexil::bitmap::detail
