#pragma once

// Blending a span of texels into a row of a render target. The loop is chosen once per draw from
// the target format, the blend states and whether a colour modulates the texels; no loop looks at
// the blend mode per pixel.

#include <vexil/d3d/device.h>

#include <cstdint>

namespace vexil::d3d::raster {

struct BlendParams {
    std::uint32_t color = 0xFFFFFFFFu;  // multiplies each texel channel by channel
    D3DBLEND source = D3DBLEND_ONE;
    D3DBLEND destination = D3DBLEND_ZERO;
};

// texels: A8R8G8B8 with straight alpha. target: the first pixel of the span in the target's format.
using SpanBlender = void (*)(const std::uint32_t* texels, std::uint8_t* target, int count, const BlendParams& params);

struct BlendChoice {
    SpanBlender blend = nullptr;  // nullptr: a factor that is no D3DBLEND value, or a target we cannot draw on
    BlendParams params;
};

// blendEnabled FALSE draws the texels as they are (ONE, ZERO).
BlendChoice chooseSpanBlender(D3DFORMAT target, DWORD blendEnabled, DWORD sourceBlend, DWORD destinationBlend,
                              D3DCOLOR color);

// The arithmetic every loop shares: x / 255 rounded to nearest, exact for 0 <= x <= 255 * 255.
constexpr std::uint32_t div255(std::uint32_t x)
{
    return ((x + 128) * 257) >> 16;
}

}  // namespace vexil::d3d::raster
