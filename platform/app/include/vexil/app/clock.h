#pragma once

// The Windows timing calls a frame timer needs: the performance counter and the multimedia
// timer, and the moment it asks the message loop to call it at. A clock object stands for them
// so that tests can drive time by hand and see the moments asked for.

#include <chrono>
#include <cstdint>

namespace vexil::app {

class Clock {
public:
    virtual ~Clock() = default;

    // Counter ticks per second; false when the machine has no performance counter.
    virtual bool QueryPerformanceFrequency(std::int64_t* frequency) = 0;
    virtual bool QueryPerformanceCounter(std::int64_t* count) = 0;

    // The multimedia timer: whole milliseconds as a 32-bit count that wraps, and the requests
    // for a finer system timer resolution that go with it.
    virtual std::uint32_t timeGetTime() = 0;
    virtual void timeBeginPeriod(unsigned milliseconds) = 0;
    virtual void timeEndPeriod(unsigned milliseconds) = 0;

    // Asked by an idle handler during its pass: call it again `delay` after the start of this
    // pass. Passed on to the application (Application::wakeIdleAfter).
    virtual void wakeIdleAfter(std::chrono::nanoseconds delay);
};

// The host's monotonic clock. The performance counter counts its nanoseconds (frequency
// 1,000,000,000); timeGetTime counts its whole milliseconds. A clock made without a performance
// counter answers QueryPerformanceFrequency with false, so callers take their millisecond path.
class SystemClock : public Clock {
public:
    explicit SystemClock(bool performanceCounter = true) : performanceCounter_(performanceCounter) {}

    bool QueryPerformanceFrequency(std::int64_t* frequency) override;
    bool QueryPerformanceCounter(std::int64_t* count) override;
    std::uint32_t timeGetTime() override;
    // The host timer is already finer than a millisecond: nothing to request.
    void timeBeginPeriod(unsigned) override {}
    void timeEndPeriod(unsigned) override {}

private:
    bool performanceCounter_;
};

// The clock that components use unless they are given another.
Clock& systemClock();

}  // namespace vexil::app
