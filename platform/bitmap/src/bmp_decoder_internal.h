#pragma once

// The BMP decoder's entry points behind decodePicture and friends, and its test seam.

#include "vexil/bitmap/picture.h"

#include <cstdint>
#include <span>

namespace vexil::bitmap::detail {

// decodePictureInto for BMP file bytes.
Result<void> decodeBmpInto(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t colourKey,
                           const RowsFor& rowsFor);

// checkPicture for BMP file bytes.
Result<PictureSize> checkBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

// decodeBmp, but the pixel buffer starts out filled with `prefill` instead of zero. Two decodes
// with different prefills that give the same picture prove that the decoder wrote every pixel.
DecodeResult decodeBmpPrefilled(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t prefill);

}  // namespace vexil::bitmap::detail
