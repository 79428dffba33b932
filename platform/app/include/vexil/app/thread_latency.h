#pragma once

// How promptly the kernel wakes the calling thread.

namespace vexil::app {

// Asks for the calling thread to be woken on time. The kernel may defer a sleeping thread's
// wake-up by its timer slack (50 us by default) to batch wake-ups; and when every core is busy, a
// woken thread with the default time slice may wait milliseconds for its turn. A short slice (the
// shortest the kernel grants, 0.1 ms) lets it take its turn at once without getting a larger
// share of the processor. Kernels without custom slices ignore that part; the scheduling policy
// and nice value stay as they were.
void askForPromptWakeUps();

// Gives the calling thread the kernel's default time slice again (threads and forked children
// inherit the short one).
void useDefaultTimeSlice();

}  // namespace vexil::app
