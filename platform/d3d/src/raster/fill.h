#pragma once

#include "../pixel_buffer.h"

namespace vexil::d3d::raster {

// Fills the part of rect that lies on the buffer with the colour in the buffer's format
// (X8R8G8B8 stores an opaque X byte, R5G6B5 rounds each channel).
void fillRect(PixelBuffer& target, RECT rect, D3DCOLOR color);

// Fills the part of rect that lies on a D16 buffer with depth z (0 to 1).
void fillDepth(PixelBuffer& depth, RECT rect, float z);

}  // namespace vexil::d3d::raster
