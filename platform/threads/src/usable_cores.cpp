#include <vexil/threads/usable_cores.h>

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace vexil::threads {

int usableCores()
{
    // The kernel refuses a set smaller than its own CPU mask (EINVAL): grow until one fits.
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr) {
            break;
        }
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int result = sched_getaffinity(0, size, set);
        const int error = errno;
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (result == 0) {
            return std::max(count, 1);
        }
        if (error != EINVAL) {
            break;
        }
    }
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

}  // namespace vexil::threads
