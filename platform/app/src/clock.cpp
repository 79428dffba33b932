/*
 * Gives a program its time from the steady clock, as a nanosecond counter and as a 32-bit
 * millisecond count, and hands idle wake requests on to the application.
 */
#include <vexil/app/application.h>
#include <vexil/app/clock.h>

#include <chrono>

namespace vexil::app {

namespace {

std::int64_t nowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool SystemClock::QueryPerformanceFrequency(std::int64_t* frequency)
{
    if (!performanceCounter_ || !frequency)
        return false;
    *frequency = 1'000'000'000;
    return true;
}

bool SystemClock::QueryPerformanceCounter(std::int64_t* count)
{
    if (!performanceCounter_ || !count)
        return false;
    *count = nowNanoseconds();
    return true;
}

std::uint32_t SystemClock::timeGetTime()
{
    // The cast keeps the low 32 bits, so the count wraps to 0 after 4,294,967,296 ms, about 49.7
    // days.
    return static_cast<std::uint32_t>(nowNanoseconds() / 1'000'000);
}

void Clock::wakeIdleAfter(std::chrono::nanoseconds delay)
{
    Application::instance().wakeIdleAfter(delay);
}

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

}  // namespace vexil::app
