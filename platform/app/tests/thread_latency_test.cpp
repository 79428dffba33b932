// What the GUI thread asks of the scheduler so that frame wake-ups come on time.

#include <vexil/app/thread_latency.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexil::app {
namespace {

// The kernel fills this memory directly, so the order and widths of the fields must match its
// `sched_attr`: 56 bytes without padding.
struct Attributes {
    std::uint32_t size, policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime, deadline, period;
    std::uint32_t utilMin, utilMax;
};

Attributes attributesOfThisThread()
{
    Attributes attributes{};
    // Pid 0 means the calling thread, so this must run on the thread under test. The size passed
    // tells the kernel how much it may write.
    EXPECT_EQ(::syscall(SYS_sched_getattr, 0, &attributes, unsigned(sizeof attributes), 0U), 0);
    return attributes;
}

TEST(ThreadLatency, AsksForAShortSliceAndNoSlackKeepingPolicyAndNice)
{
    // In a thread of its own, so that the test process keeps its settings.
    std::thread([] {
        const pid_t self = pid_t(::syscall(SYS_gettid));
        // A nice value other than the usual 0 makes an accidental reset visible in the checks
        // below.
        ASSERT_EQ(::setpriority(PRIO_PROCESS, id_t(self), 3), 0);
        const Attributes before = attributesOfThisThread();
        askForPromptWakeUps();
        const Attributes after = attributesOfThisThread();
        // One nanosecond is the smallest slack that can be set, because setting 0 restores the
        // thread's default.
        EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1);
        EXPECT_EQ(after.policy, before.policy);
        EXPECT_EQ(after.nice, 3);
        // Without a reported slice there is nothing to compare, but the slack, policy and nice
        // checks have already run.
        if (before.runtime == 0) {
            GTEST_SKIP() << "this kernel reports no time slices";
        }
        // In nanoseconds, so 0.1 ms.
        EXPECT_EQ(after.runtime, 100'000u);
        useDefaultTimeSlice();
        EXPECT_EQ(attributesOfThisThread().runtime, before.runtime);
        EXPECT_EQ(attributesOfThisThread().nice, 3);
    }).join();
}

TEST(ThreadLatency, LeavesOtherPoliciesAlone)
{
    std::thread([] {
        const sched_param none{};
        // A non-realtime policy accepts only priority 0, hence the zeroed parameter.
        ASSERT_EQ(::sched_setscheduler(0, SCHED_BATCH, &none), 0);
        const Attributes before = attributesOfThisThread();
        askForPromptWakeUps();
        const Attributes after = attributesOfThisThread();
        EXPECT_EQ(after.policy, std::uint32_t(SCHED_BATCH));
        EXPECT_EQ(after.runtime, before.runtime);
    }).join();
}

}  // namespace
}  // namespace vexil::app
