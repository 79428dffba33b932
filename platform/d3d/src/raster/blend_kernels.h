#pragma once

// The tuned loops for 32-bit targets and the three blend modes sprites use most.

#include "blend.h"
#include "vector_width.h"

namespace vexil::d3d::raster {

enum class FastBlend {
    copy,  // ONE, ZERO
    over,  // SRCALPHA, INVSRCALPHA
    add,   // SRCALPHA, ONE
};

// forceOpaque: an X8R8G8B8 target, whose X byte stays 0xFF.
SpanBlender fastSpanBlender(FastBlend mode, bool modulate, bool forceOpaque, VectorWidth width = VectorWidth::best);

}  // namespace vexil::d3d::raster
