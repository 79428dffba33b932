#pragma once

// Watching and stopping a decode that runs on another thread. The thread that started the decode
// reads its progress and may cancel it; the decoder looks at the flag between rows (every few
// thousand bytes of a run-length stream, every read of Qt's readers, every chunk of a file read),
// so a cancel ends it within a fraction of a second and frees what it allocated.

#include <atomic>
#include <cstdint>

namespace vexil::bitmap {

class DecodeControl {
public:
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    // Share of the work done, 0 to 1000.
    [[nodiscard]] int permille() const { return permille_.load(std::memory_order_relaxed); }
    void report(std::int64_t done, std::int64_t total)
    {
        if (total > 0)
            permille_.store(static_cast<int>(done * 1000 / total), std::memory_order_relaxed);
    }

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<int> permille_{0};
};

// The reason a cancelled decode gives.
inline constexpr char decodeCancelledReason[] = "Loading was cancelled";

}  // namespace vexil::bitmap
