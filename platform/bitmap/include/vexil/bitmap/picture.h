#pragma once

// Picture loading from file bytes: BMP through our own decoder, other formats through Qt's
// image readers. Every pixel of a returned image was written by the decoder.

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

struct DecodeLimits {
    int maxWidth = 16384;
    int maxHeight = 16384;
};

struct DecodeResult {
    bool ok = false;
    Picture picture;
    std::string error;  // the reason, for a person, when !ok
};

DecodeResult decodeBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});
DecodeResult decodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace vexil::bitmap
