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

// How fill32 stores. `best` picks for the processor and the length; the others are for tests,
// which check every way the processor can run.
enum class FillStores {
    best,
    sse2,    // 16-byte vector stores
    avx,     // 32-byte vector stores
    string,  // the processor's string store (`rep stos`), fast where it says so (ERMS)
};

bool canFillWith(FillStores stores);

// Sets n pixels from p to value: a long run with the string store where it is fast (it writes
// whole cache lines without reading them first, as memset does, and runs at the speed of memory
// past the cache), else with the widest vector stores the processor has (16-byte ones with
// VEXIL_NO_AVX2=1 in the environment, as on a processor without AVX).
void fill32(std::uint32_t* p, std::size_t n, std::uint32_t value, FillStores stores = FillStores::best);

// The pixels of a row outside which every one is `value` (whole blocks, as changedRun); empty
// when all of them are.
PixelRun runDifferingFrom(const std::uint32_t* row, int count, std::uint32_t value);

}  // namespace vexil::d3d::raster
