#pragma once

// Picture loading from file bytes: BMP through our own decoder, PNG, JPEG and GIF through Qt's
// image readers. Every pixel of a returned image was written by the decoder; a broken file gives
// a failed result with a reason, never a partly filled picture.

#include <vexil/bitmap/image_size.h>
#include <vexil/bitmap/result.h>

#include <cstdint>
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

// Pixels that a run-length encoded BMP skips (delta, early end of line or of bitmap) become
// transparent black, the same value a colour key gives.
inline constexpr std::uint32_t skippedPixel = 0x00000000;

DecodeResult decodeBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
DecodeResult decodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace vexil::bitmap
