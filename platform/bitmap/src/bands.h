#pragma once

// Work over one big block shared out in equal bands, each on a thread of its own: the pass over
// a big picture's rows, the first touch of a big buffer's pages.

#include <vexil/bitmap/decode_control.h>

#include <cstdint>
#include <functional>

namespace vexil::bitmap::detail {

// How many bands work of `units` goes in: 1 below `threshold` (not worth a thread), else one a
// core, at most four.
int bandCount(std::int64_t units, std::int64_t threshold);

// Runs work(first, last) for `bands` equal parts of [0, count), the first on the calling thread
// and each other on a thread of its own (or after the first, on this thread, when no thread is
// to be had). Returns when every band has ended. `work` must not throw.
void runInBands(std::int64_t count, int bands, const std::function<void(std::int64_t, std::int64_t)>& work);

// A picture's rows, row(r) for every r in [0, height), in bands once the picture has 4 megapixels
// or more. Between rows each band looks at `control`'s cancel flag, and the calling thread's band
// reports the progress of the whole by its own. row returns false to stop its band.
enum class RowsEnd { done, cancelled, stopped };
RowsEnd forEachRow(int width, int height, DecodeControl* control, const std::function<bool(int)>& row);

}  // namespace vexil::bitmap::detail
