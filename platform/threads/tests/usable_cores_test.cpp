/*
 * Compares usableCores with the affinity set read directly from the system, first as inherited and
 * then after narrowing it to one CPU.
 */
#include <vexil/threads/usable_cores.h>

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace vexil::threads {
namespace {

int cpusInOwnSet()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    return CPU_COUNT(&set);
}

TEST(UsableCores, CountsTheThreadsOwnSet)
{
    EXPECT_EQ(usableCores(), cpusInOwnSet());
    EXPECT_GE(usableCores(), 1);
}

TEST(UsableCores, FollowsANarrowedSet)
{
    // Narrowed on a thread of its own, so the rest of the test program keeps its CPUs.
    int narrowed = 0;
    int lowest = -1;
    // A failed ASSERT leaves just this lambda; narrowed then stays 0 and the final check fails as
    // well.
    std::thread worker([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                lowest = cpu;
                break;
            }
        }
        ASSERT_GE(lowest, 0);
        CPU_ZERO(&set);
        CPU_SET(lowest, &set);
        // Process id 0 means the calling thread, so the main thread's set is untouched.
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        narrowed = usableCores();
    });
    worker.join();
    EXPECT_EQ(narrowed, 1);
}

}  // namespace
}  // namespace vexil::threads
