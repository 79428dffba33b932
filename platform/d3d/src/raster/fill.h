#pragma once

#include "../pixel_buffer.h"
#include "pixel_run.h"

#include <cstddef>
#include <cstdint>

namespace vexil::d3d::raster {

// Fills the part of rect that lies on the buffer with the colour in the buffer's format
// (X8R8G8B8 stores an opaque X byte, R5G6B5 rounds each channel).
void fillRect(PixelBuffer& target, RECT rect, D3DCOLOR color);

// Fills the part of rect that lies on a D16 buffer with depth z (0 to 1).
void fillDepth(PixelBuffer& depth, RECT rect, float z);

// Sets n pixels from p to value, with the widest stores the processor has.
void fill32(std::uint32_t* p, std::size_t n, std::uint32_t value);

// The pixels of a row outside which every one is `value` (whole blocks, as changedRun); empty
// when all of them are.
PixelRun runDifferingFrom(const std::uint32_t* row, int count, std::uint32_t value);

}  // namespace vexil::d3d::raster
