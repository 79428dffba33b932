#pragma once

// Test seam of the BMP decoder.

#include "vexil/bitmap/picture.h"

#include <cstdint>
#include <span>

namespace vexil::bitmap::detail {

// decodeBmp, but the pixel buffer starts out filled with `prefill` instead of zero. Two decodes
// with different prefills that give the same picture prove that the decoder wrote every pixel.
DecodeResult decodeBmpPrefilled(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                std::uint32_t prefill);

}  // namespace vexil::bitmap::detail
