/*
 * Keeps the latest frame, its changed rectangle and a running count of presents.
 */
#include <vexil/testing/headless_present_target.h>

namespace vexil::testing {

void HeadlessPresentTarget::show(std::shared_ptr<const d3d::Frame> frame, const RECT& changed)
{
    shown_ = std::move(frame);
    lastChange_ = changed;
    ++presents_;
}

}  // namespace vexil::testing
