#pragma once

#include "idle/arrive_early.h"

#include <array>
#include <chrono>

namespace vexil::app {

// How long before a deadline the loop asks to be woken. A sleeping thread is woken late by a
// varying delay; the loop covers it by waking early by the lead and turning until the deadline,
// and that turning costs processor time. A frame called late by d has its period stretched by d,
// so the lead is chosen for each wait: just long enough that the lateness expected to be left
// over stays under 1/4000 of the wait, a quarter of the tenth of a percent a frame rate may be off.
// Long waits (slow frame rates) then turn the loop far less than short ones.
class WakeLead {
public:
    using Duration = std::chrono::nanoseconds;

    // The pass after a wake-up comes a little later still, and waits out the last stretch itself.
    static constexpr Duration minimum = arriveEarly;
    static constexpr Duration maximum{500'000};
    static constexpr int waitsPerLateness = 4000;

    // How late a wake-up came after the moment it was asked for.
    void record(Duration late);
    Duration leadFor(Duration wait) const;

private:
    static constexpr int kept = 64;
    std::array<Duration, kept> recent_{};
    int count_ = 0;
    int next_ = 0;
};

}  // namespace vexil::app
