// One load at a time: a new load cancels the running one and starts its own work only once the
// old one has let go of its memory, even where the old one cannot stop at once (a reader that is
// not cancellable half-way).

#include "sheet_loader.h"

#include <vexil/testing/app_environment.h>

#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vexil::viewer {
namespace {

TEST(SheetLoader, ANewLoadWaitsUntilTheCancelledOneHasLetGoOfItsMemory)
{
    vexil::testing::testApplication();
    // Each job "holds" its memory from its start until it returns; the first one ignores the
    // cancel until the test lets it go.
    std::atomic<int> holding{0};
    std::atomic<int> mostHeldAtOnce{0};
    std::atomic<bool> letFirstGo{false};
    std::atomic<int> started{0};
    auto runner = [&](const kit::TextureJob& job, bitmap::DecodeControl& control) {
        const int now = ++holding;
        mostHeldAtOnce.store(std::max(mostHeldAtOnce.load(), now));
        ++started;
        if (job.fileName == "first")
            while (!letFirstGo.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kit::TextureJobResult result;
        result.cancelled = control.cancelled();
        --holding;
        return result;
    };
    QWidget window;
    SheetLoader loader(&window, runner);
    std::vector<std::string> finished;
    auto load = [&](const std::string& name) {
        kit::TextureJob job;
        job.fileName = name;
        loader.start(job, QStringLiteral("Loading"), [&, name](kit::TextureJobResult&) { finished.push_back(name); });
    };

    load("first");
    while (started.load() == 0)
        std::this_thread::yield();
    load("second");  // cancels the first, which goes on for a while
    load("third");   // cancels the second, which has not begun
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(started.load(), 1) << "a new load began while the cancelled one still held its memory";
    letFirstGo.store(true);
    loader.waitUntilIdle();
    EXPECT_EQ(mostHeldAtOnce.load(), 1);
    EXPECT_EQ(finished, std::vector<std::string>{"third"}) << "only the last load reports";
}

}  // namespace
}  // namespace vexil::viewer
