#pragma once

#include <vexil/app/clock.h>

#include <chrono>
#include <cstdint>
#include <optional>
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
    // The last moment asked for since the test cleared it; the request goes on to the loop too.
    std::optional<std::chrono::nanoseconds> wakeRequest;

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
    void wakeIdleAfter(std::chrono::nanoseconds delay) override
    {
        wakeRequest = delay;
        Clock::wakeIdleAfter(delay);
    }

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
