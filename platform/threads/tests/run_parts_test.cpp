/*
 * Runs runParts with zero, one and several parts, and has the callback record how often a part ran
 * and on which thread.
 */
#include <vexil/threads/run_parts.h>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vexil::threads {
namespace {

TEST(RunParts, RunsEveryPartOnceTheFirstOnTheCallingThread)
{
    for (const int parts : {0, 1, 2, 5}) {
        SCOPED_TRACE(parts);
        std::mutex mutex;
        // Keeps one slot even for zero parts, so that runs[0] can show that nothing ran.
        std::vector<int> runs(static_cast<std::size_t>(parts > 0 ? parts : 1), 0);
        std::set<std::thread::id> threads;
        std::thread::id first;
        runParts(parts, [&](int part) {
            // Parts run at the same time and share the set.
            const std::lock_guard lock(mutex);
            ++runs[static_cast<std::size_t>(part)];
            threads.insert(std::this_thread::get_id());
            if (part == 0)
                first = std::this_thread::get_id();
        });
        for (int part = 0; part < parts; ++part)
            EXPECT_EQ(runs[static_cast<std::size_t>(part)], 1) << "part " << part;
        if (parts == 0) {
            EXPECT_EQ(runs[0], 0);
            continue;
        }
        EXPECT_EQ(first, std::this_thread::get_id());
        // Helpers are joined after all have been started, so their ids stay distinct: 5 parts give
        // 5 ids.
        EXPECT_EQ(threads.size(), static_cast<std::size_t>(parts)) << "a thread for each part";
    }
}

}  // namespace
}  // namespace vexil::threads
