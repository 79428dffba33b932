#include <vexil/app/thread_latency.h>

#include <cstdint>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexil::app {

namespace {

// A thread's scheduling attributes, as sched_getattr and sched_setattr take them.
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;  // for the ordinary policy: the time slice asked for; 0 is the default
    std::uint64_t deadline;
    std::uint64_t period;
    std::uint32_t utilMin;
    std::uint32_t utilMax;
};

constexpr std::uint64_t shortestSliceNs = 100'000;

// Only threads under the ordinary policy are changed; a user's real-time or batch choice stays.
void setTimeSlice(std::uint64_t slice)
{
    SchedulingAttributes attributes{};
    if (::syscall(SYS_sched_getattr, 0, &attributes, unsigned(sizeof attributes), 0U) != 0)
        return;
    if (attributes.policy != SCHED_OTHER)
        return;
    attributes.size = sizeof attributes;
    attributes.flags = 0;
    attributes.runtime = slice;
    ::syscall(SYS_sched_setattr, 0, &attributes, 0U);
}

}  // namespace

void askForPromptWakeUps()
{
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    setTimeSlice(shortestSliceNs);
}

void useDefaultTimeSlice()
{
    setTimeSlice(0);
}

}  // namespace vexil::app
