#include <vexil/threads/run_parts.h>

#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace vexil::threads {

void runParts(int parts, const std::function<void(int part)>& work)
{
    // Reserved first: once a thread runs, nothing here may throw before it is joined.
    std::vector<std::thread> helpers;
    std::vector<int> leftOver;
    helpers.reserve(static_cast<std::size_t>(parts > 1 ? parts : 1));
    leftOver.reserve(static_cast<std::size_t>(parts > 1 ? parts : 1));
    for (int part = 1; part < parts; ++part) {
        try {
            helpers.emplace_back(work, part);
        } catch (const std::system_error&) {
            leftOver.push_back(part);
        } catch (const std::bad_alloc&) {
            // A thread's state could not be had either: with one running already, an exception
            // here would end the process, so this part runs on this thread too.
            leftOver.push_back(part);
        }
    }
    if (parts > 0)
        work(0);
    for (int part : leftOver)
        work(part);
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace vexil::threads
