#pragma once

// A 32-bit pixel as bitmaps, textures and frames hold it: 0xAARRGGBB.

#include <cstdint>

namespace vexil::bitmap {

// The alpha byte of a fully opaque pixel, set where a format carries no alpha of its own.
constexpr std::uint32_t opaqueAlpha = 0xFF000000u;

}  // namespace vexil::bitmap
