#include "idle/wake_lead.h"

#include <algorithm>

namespace vexil::app {

void WakeLead::record(Duration late)
{
    recent_[std::size_t(next_)] = std::max(late, Duration(0));
    next_ = (next_ + 1) % kept;
    count_ = std::min(count_ + 1, kept);
}

WakeLead::Duration WakeLead::leadFor(Duration wait) const
{
    if (count_ == 0)
        return minimum;
    std::array<Duration, kept> late{};
    std::copy_n(recent_.begin(), count_, late.begin());
    std::sort(late.begin(), late.begin() + count_);
    // Delays past the maximum cannot be covered: turning the loop that long would only burn the
    // processor, and on a busy machine the scheduler takes the turn away and the frame comes later
    // still. Of the rest the slowest twentieth is not covered either: the rare long delays would
    // cost more turning than the lateness they add.
    const int coverable = int(std::lower_bound(late.begin(), late.begin() + count_, maximum) - late.begin());
    if (coverable == 0)
        return minimum;
    const int covered = coverable - coverable / 20;
    const Duration::rep allowance = std::max(wait, Duration(0)).count() / waitsPerLateness;
    // Walking down from the longest covered delay: `above` and `sum` are the count and the sum of
    // the delays longer than the candidate lead, so the lateness left over with that lead is
    // (sum - above * lead) / count.
    Duration::rep sum = 0;
    int above = 0;
    Duration lead = late[std::size_t(covered - 1)];
    for (int k = covered - 1; k >= 0; --k) {
        const Duration::rep candidate = k > 0 ? late[std::size_t(k - 1)].count() : 0;
        sum += late[std::size_t(k)].count();
        ++above;
        if ((sum - above * candidate) / count_ > allowance)
            break;
        lead = Duration(candidate);
    }
    return std::clamp(lead + minimum, minimum, maximum);
}

}  // namespace vexil::app
