#include "bands.h"

#include <vexil/threads/run_parts.h>
#include <vexil/threads/usable_cores.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace vexil::bitmap::detail {

namespace {

// More threads than this gain little on a pass that memory bandwidth bounds, and the machine is
// shared with the rest of the desktop.
constexpr int maxBands = 4;

// Pictures from this size up (in pixels) are worked on in bands.
constexpr std::int64_t bandedPixels = std::int64_t{1} << 22;

}  // namespace

int bandCount(std::int64_t units, std::int64_t threshold)
{
    if (units < threshold) {
        return 1;
    }
    return std::clamp(threads::usableCores(), 1, maxBands);
}

void runInBands(std::int64_t count, int bands, const std::function<void(std::int64_t, std::int64_t)>& work)
{
    bands = std::max(bands, 1);
    const auto start = [&](int band) { return count * band / bands; };
    threads::runParts(bands, [&](int band) { work(start(band), start(band + 1)); });
}

RowsEnd forEachRow(int width, int height, DecodeControl* control, const std::function<bool(int)>& row)
{
    std::atomic<bool> cancelled{false};
    std::atomic<bool> stopped{false};
    const auto band = [&](std::int64_t first, std::int64_t last) {
        const bool reports = first == 0;
        for (auto r = static_cast<int>(first); r < last; ++r) {
            if (control) {
                if (control->cancelled()) {
                    cancelled.store(true, std::memory_order_relaxed);
                    return;
                }
                if (reports) {
                    control->report(r - first, last - first);
                }
            }
            if (!row(r)) {
                stopped.store(true, std::memory_order_relaxed);
                return;
            }
        }
    };
    runInBands(height, bandCount(std::int64_t{width} * height, bandedPixels), band);
    if (cancelled.load(std::memory_order_relaxed)) {
        return RowsEnd::cancelled;
    }
    return stopped.load(std::memory_order_relaxed) ? RowsEnd::stopped : RowsEnd::done;
}

}  // namespace vexil::bitmap::detail
