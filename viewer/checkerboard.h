#pragma once

// A grey checkerboard in place of the background colour, so that keyed and transparent pixels
// show as such.

#include <vexil/d3d/device.h>

namespace vexil::viewer {

constexpr int checkerSize = 8;  // screen pixels, whatever the zoom
constexpr D3DCOLOR checkerLight = 0xFFC0C0C0u;
constexpr D3DCOLOR checkerDark = 0xFF808080u;

// Clears the device's render target of `width` x `height` pixels to the checkerboard, its light
// square at the top-left.
void clearToCheckerboard(IDirect3DDevice8* device, int width, int height);

}  // namespace vexil::viewer
