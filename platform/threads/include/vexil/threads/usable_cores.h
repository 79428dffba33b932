#pragma once

namespace vexil::threads {

// The number of CPUs the calling thread may run on (its affinity set, as `taskset` or a
// container's CPU set narrow it), at least 1. std::thread::hardware_concurrency() counts every
// CPU of the machine and so oversubscribes a process that was given a few.
int usableCores();

}  // namespace vexil::threads
