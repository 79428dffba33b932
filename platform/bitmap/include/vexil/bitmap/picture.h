#pragma once

// Picture loading from file bytes: BMP through our own decoder, PNG, JPEG and GIF through Qt's
// image readers. Every pixel of a returned image was written by the decoder; a broken file gives
// a failed result with a reason, never a partly filled picture.

#include <vexil/bitmap/decode_control.h>
#include <vexil/bitmap/image_size.h>
#include <vexil/result.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vexil::bitmap {

// 32-bit pixels 0xAARRGGBB, rows top-down, no padding. Formats without alpha give 0xFF.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// Checked against the header before anything is allocated.
using DecodeLimits = ImageSizeLimits;

using DecodeResult = Result<Picture>;

struct PictureSize {
    int width = 0;
    int height = 0;
};

// Rows that a decoder writes into: row y of the picture starts at pixels + y * stride.
struct PixelRows {
    std::uint32_t* pixels = nullptr;
    std::size_t stride = 0;  // in pixels, at least the picture's width
};

// Called once, with the picture's size after it passed the limits: where to write its rows, or a
// failure whose reason ends the decode.
using RowsFor = std::function<Result<PixelRows>(int width, int height)>;

// Pixels that a run-length encoded BMP skips (delta, early end of line or of bitmap) become
// transparent black, the same value a colour key gives.
inline constexpr std::uint32_t skippedPixel = 0x00000000;

DecodeResult decodeBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
DecodeResult decodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// Decodes straight into the caller's rows, so that a big picture is held once: a BMP in one pass
// over its rows, others through Qt's reader and one copy. Every pixel of the picture is written;
// with a colour key other than 0, pixels of exactly that value become transparent black in the
// same pass. rowsFor is asked only once everything that the file's headers and (for run-length
// pixels) a pass over its codes can refuse has passed. With a control, the decode reports its
// progress there and stops with decodeCancelledReason once it is cancelled. On failure the rows
// may be partly written.
Result<void> decodePictureInto(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t colorKey,
                               const RowsFor& rowsFor, DecodeControl* control = nullptr);

// The picture's size and every reason to refuse it that shows without decoding its pixels: a
// BMP's headers and, for run-length pixels, a pass over the codes that writes nothing (such a
// BMP then decodes for sure, memory permitting). Of PNG, JPEG and GIF only the format and the
// size their header claims: broken data shows in the decode. Allocates nothing the size of the
// picture.
Result<PictureSize> checkPicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace vexil::bitmap
