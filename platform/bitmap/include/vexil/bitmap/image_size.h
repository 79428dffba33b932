#pragma once

// The one check of an image's size against limits, made before any pixel is allocated: by the
// BMP decoder on the header's size, by the other picture readers on the size they claim and on
// the size they deliver, and by Dib on a requested size.

#include <vexil/result.h>

#include <cstdint>

namespace vexil::bitmap {

// The defaults are what a picture read from a file may be: the same limits as a texture of the
// software device, so that every picture that loads can be drawn.
struct ImageSizeLimits {
    std::int64_t maxWidth = 65536;
    std::int64_t maxHeight = 65536;
    std::int64_t maxPixels = std::int64_t{1} << 28;  // 1 GiB of 32-bit pixels
};

// width x height, when both are at least 0, neither exceeds its cap and the product (multiplied
// with an overflow check) does not exceed maxPixels. Otherwise the reason for a person.
Result<std::int64_t> checkImageSize(std::int64_t width, std::int64_t height, const ImageSizeLimits& limits);

}  // namespace vexil::bitmap
