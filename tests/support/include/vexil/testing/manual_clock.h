#pragma once

#include <vexil/app/clock.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexil::testing {

// A clock that moves only when the test moves it. Without a performance counter (`counter`
// false) it answers as a machine that has none, and `advance` moves the millisecond timer.
class ManualClock : public vexil::app::Clock {
public:
    static constexpr std::int64_t second = 1'000'000'000;

    bool counter = true;
    std::int64_t frequency = second;
    std::int64_t now = 0;
    std::uint32_t milliseconds = 0;
    int reads = 0;                         // every query counts
    std::vector<std::string> periodCalls;  // "begin 1", "end 1", in order

    bool QueryPerformanceFrequency(std::int64_t* f) override
    {
        ++reads;
        if (counter)
            *f = frequency;
        return counter;
    }
    bool QueryPerformanceCounter(std::int64_t* c) override
    {
        ++reads;
        *c = now;
        return counter;
    }
    std::uint32_t timeGetTime() override
    {
        ++reads;
        return milliseconds;
    }
    void timeBeginPeriod(unsigned ms) override { periodCalls.push_back("begin " + std::to_string(ms)); }
    void timeEndPeriod(unsigned ms) override { periodCalls.push_back("end " + std::to_string(ms)); }

    // Ticks of whichever clock is in use.
    void advance(std::int64_t ticks)
    {
        if (counter)
            now += ticks;
        else
            milliseconds += static_cast<std::uint32_t>(ticks);
    }
};

}  // namespace vexil::testing
