#pragma once

#include <functional>

namespace vexil::threads {

// Runs work(0), work(1), ... work(parts - 1) side by side: work(0) on the calling thread and each
// other part on a thread of its own, or, where the system gives no thread, on the calling thread
// after work(0). Returns when every part has ended. `work` must not throw: with a thread running,
// an exception could not be passed on.
void runParts(int parts, const std::function<void(int part)>& work);

}  // namespace vexil::threads
