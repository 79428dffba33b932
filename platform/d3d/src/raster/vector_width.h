#pragma once

namespace vexil::d3d::raster {

// Which vector instructions a loop uses. `best` is the widest this processor has (SSE2 with
// VEXIL_NO_AVX2=1 in the environment); the others are for tests, which check every variant the
// processor can run.
enum class VectorWidth {
    best,
    sse2,
    avx2,
};

bool canRun(VectorWidth width);

}  // namespace vexil::d3d::raster
