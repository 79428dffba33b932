// How early the idle loop asks to be woken before a requested moment.

#include "idle/wake_lead.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vexil::app {
namespace {

using namespace std::chrono_literals;

// Delays of 100 to 163 us, one each.
constexpr int firstDelayUs = 100, delays = 64;

// The lateness left over with `lead` over those delays, as an average; the slowest twentieth is
// not meant to be covered.
std::chrono::nanoseconds leftOver(std::chrono::nanoseconds lead)
{
    std::chrono::nanoseconds sum{0};
    for (int us = firstDelayUs; us < firstDelayUs + delays - delays / 20; ++us)
        sum += std::max(std::chrono::nanoseconds(std::chrono::microseconds(us)) + WakeLead::minimum - lead, 0ns);
    return sum / delays;
}

TEST(WakeLead, WithNothingMeasuredWakesByTheMinimumLead)
{
    WakeLead lead;
    EXPECT_EQ(lead.leadFor(16ms), WakeLead::minimum);
}

TEST(WakeLead, CoversJustEnoughOfTheDelaysForTheWait)
{
    WakeLead lead;
    for (int us = firstDelayUs; us < firstDelayUs + delays; ++us)
        lead.record(std::chrono::microseconds(us));
    const auto at120 = lead.leadFor(8'333us), at60 = lead.leadFor(16'667us), at20 = lead.leadFor(50ms);
    const auto atOne = lead.leadFor(1s);

    // A longer wait takes more lateness, so it never gets a longer lead.
    EXPECT_GE(at120, at60);
    EXPECT_GE(at60, at20);
    EXPECT_GE(at20, atOne);
    // At one frame a second the delays themselves are well within the share: no turning.
    EXPECT_EQ(atOne, WakeLead::minimum);
    EXPECT_GT(at120, at20);
    // What is left over is within 1/4000 of the wait.
    for (auto [chosen, wait] : {std::pair{at120, 8'333us}, std::pair{at60, 16'667us}, std::pair{at20, 50'000us}}) {
        EXPECT_LE(leftOver(chosen), std::chrono::nanoseconds(wait) / WakeLead::waitsPerLateness) << wait.count();
        // And no more than that: a lead 2 us shorter would leave too much.
        if (chosen > WakeLead::minimum) {
            EXPECT_GT(leftOver(chosen - 2us), std::chrono::nanoseconds(wait) / WakeLead::waitsPerLateness)
                << wait.count();
        }
    }
}

TEST(WakeLead, LeavesRareAndUncoverableDelaysUncoveredAndNeverExceedsTheMaximum)
{
    WakeLead rare;
    for (int i = 0; i < 61; ++i)
        rare.record(100us);
    for (int i = 0; i < 3; ++i)
        rare.record(5ms);
    EXPECT_EQ(rare.leadFor(8'333us), 100us + WakeLead::minimum);

    WakeLead near;
    for (int i = 0; i < 64; ++i)
        near.record(WakeLead::maximum - 1us);
    EXPECT_EQ(near.leadFor(8'333us), WakeLead::maximum);

    // Delays longer than any lead: turning the loop for them would be wasted.
    WakeLead slow;
    for (int i = 0; i < 64; ++i)
        slow.record(i % 4 == 0 ? 40us : 3ms);
    EXPECT_EQ(slow.leadFor(8'333us), 40us + WakeLead::minimum);
    // Only the latest delays count: the machine got quiet again.
    for (int i = 0; i < 64; ++i)
        slow.record(10us);
    EXPECT_EQ(slow.leadFor(8'333us), 10us + WakeLead::minimum);
}

}  // namespace
}  // namespace vexil::app
