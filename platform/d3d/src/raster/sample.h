#pragma once

// Bilinear sampling of a texture along a line, clamped to a rectangle of texels, so that a draw
// never reads a texel outside its source rectangle.

#include "../pixel_buffer.h"

#include <cstdint>

namespace vexil::d3d::raster {

// Texel positions are fixed point with 16 bits of fraction.
constexpr int kTexelFractionBits = 16;
constexpr std::int64_t kTexelOne = std::int64_t(1) << kTexelFractionBits;
constexpr std::int64_t kTexelHalf = kTexelOne / 2;
// Bilinear weights keep the top 8 of those bits.
constexpr int kWeightBits = 8;

struct SampleLine {
    const PixelBuffer* texture = nullptr;          // A8R8G8B8
    int left = 0, top = 0, right = 0, bottom = 0;  // the texels that may be read: [left, right) x [top, bottom)
    // Position of the first sample and the step per sample, in 1/kTexelOne texel, measured so that
    // a whole number lands on a texel's centre.
    std::int64_t u = 0, v = 0, du = 0, dv = 0;
};

// Writes count samples. Weights have 8 bits; a sample on a texel centre is that texel exactly.
void sampleBilinear(const SampleLine& line, int count, std::uint32_t* out);
// Writes count samples, each the texel whose square holds the sample position.
void samplePoint(const SampleLine& line, int count, std::uint32_t* out);

}  // namespace vexil::d3d::raster
