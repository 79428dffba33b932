#pragma once

// The tuned loops for 32-bit targets and the three blend modes sprites use most.

#include "blend.h"

namespace vexil::d3d::raster {

enum class FastBlend {
    copy,  // ONE, ZERO
    over,  // SRCALPHA, INVSRCALPHA
    add,   // SRCALPHA, ONE
};

// Which vector instructions a loop uses. `best` is the widest this processor has; the others are
// for tests, which check every variant the processor can run.
enum class VectorWidth {
    best,
    sse2,
    avx2,
};

bool canRun(VectorWidth width);

// forceOpaque: an X8R8G8B8 target, whose X byte stays 0xFF.
SpanBlender fastSpanBlender(FastBlend mode, bool modulate, bool forceOpaque, VectorWidth width = VectorWidth::best);

}  // namespace vexil::d3d::raster
