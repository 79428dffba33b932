#pragma once

#include <chrono>

namespace vexil::app {

// How early the idle loop means to arrive before a moment a handler asked to be called at. The
// waker rings at least this long before it, and a pass that comes within this of the moment
// waits out the rest in place: one more turn of the loop could take longer than that, and the
// call would come late by the difference.
inline constexpr std::chrono::nanoseconds arriveEarly{20'000};

}  // namespace vexil::app
