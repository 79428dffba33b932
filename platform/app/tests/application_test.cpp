#include <vexil/app/application.h>
#include <vexil/app/clock.h>
#include <vexil/app/file_filters.h>
#include <vexil/app/guarded.h>
#include <vexil/testing/app_environment.h>
#include <vexil/testing/scripted_messages.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace vexil::app;
using vexil::testing::ScriptedMessagePresenter;

namespace {

Application& app()
{
    return vexil::testing::testApplication();
}

// Blocks the caller while events are delivered, and returns once the timer's quit has been
// handled. The time is a minimum, so the tests compare counts with ranges where an extra event
// could matter.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

TEST(ApplicationTitle, DefaultsToTheProgramNameUntilSet)
{
    // Defined first, so nothing has set the title yet, also when the whole suite runs in one process.
    Application& a = app();
    EXPECT_EQ(a.title(), "app_tests");
    a.setTitle("VexilAnimationViewer");
    EXPECT_EQ(a.title(), "VexilAnimationViewer");
}

TEST(ApplicationIdle, SpinsWhileNotDoneWaitsWhenDoneAndResumesOnNextEvent)
{
    Application& a = app();
    int calls = 0;
    void* sender = nullptr;
    a.setOnIdle([&](void* s, bool& done) {
        EXPECT_TRUE(done) << "done must come preset to true";
        sender = s;
        ++calls;
        // Calls one to four set done to false and ask for another call at once. The fifth leaves
        // it true, so the loop must then wait for an event.
        done = calls >= 5;
    });

    // Starts at -1 so that a timer that never fired cannot pass for one that saw no calls.
    int callsWhenEventArrived = -1;
    QTimer::singleShot(60, [&] { callsWhenEventArrived = calls; });
    spin(120);

    // Over 60 ms a loop that kept calling would have made thousands of calls.
    EXPECT_EQ(callsWhenEventArrived, 5);
    EXPECT_GE(calls, 6) << "the next event must bring one more idle call";
    // Five calls come from the spinning phase. The remaining three leave room for the timer at 60
    // ms, the quit at 120 ms and one stray event.
    EXPECT_LE(calls, 8);
    EXPECT_EQ(sender, &a);
    // The handler refers to locals of this test, so it must be gone before they are.
    a.setOnIdle(nullptr);
}

TEST(ApplicationIdle, ReplacingTheHandlerFromInsideItselfIsSafe)
{
    Application& a = app();
    int first = 0, second = 0;
    // The handler replaces itself while it is still running and writes done afterwards. The
    // running callable therefore has to stay alive until it returns, and its false must still lead
    // to another call, which goes to the new handler.
    a.setOnIdle([&](void*, bool& done) {
        ++first;
        a.setOnIdle([&](void*, bool& d) {
            ++second;
            d = second >= 3;
        });
        done = false;
    });
    spin(50);
    EXPECT_EQ(first, 1);
    EXPECT_GE(second, 3);
    a.setOnIdle(nullptr);
}

TEST(ApplicationErrors, ExceptionInAHandlerShowsTheErrorBoxAndTheLoopGoesOn)
{
    Application& a = app();
    auto scripted = std::make_shared<ScriptedMessagePresenter>();
    auto previous = a.setMessagePresenter(scripted);
    a.setTitle("Tool");

    bool laterEventRan = false;
    // The exception leaves a slot that the event loop called. It has to be caught around the
    // delivery of that event, or it would unwind through the loop and the timer at 10 ms would
    // never run.
    QTimer::singleShot(0, [] { throw std::runtime_error("Cannot create file x.bmp"); });
    QTimer::singleShot(10, [&] { laterEventRan = true; });
    spin(40);

    ASSERT_EQ(scripted->shown().size(), 1u);
    EXPECT_EQ(scripted->shown()[0].text, "Cannot create file x.bmp");
    EXPECT_EQ(scripted->shown()[0].caption, "Tool");
    EXPECT_EQ(scripted->shown()[0].icon, MessageIcon::error);
    EXPECT_EQ(scripted->shown()[0].owner, nullptr);
    EXPECT_TRUE(laterEventRan);

    // An idle handler's failure goes to the same box.
    a.setOnIdle([](void*, bool&) { throw std::runtime_error("idle failed"); });
    spin(20);
    a.setOnIdle(nullptr);
    // At least two, not exactly two: the handler throws on every pass, so any further event during
    // the 20 ms may add another box.
    ASSERT_GE(scripted->shown().size(), 2u);
    EXPECT_EQ(scripted->shown()[1].text, "idle failed");
    a.setMessagePresenter(previous);
}

TEST(ApplicationLoop, TerminateEndsTheLoopAfterTheCurrentHandler)
{
    Application& a = app();
    bool handlerFinished = false;
    // The flag is set after terminate to show that the request only marks the loop for ending and
    // does not cut the running handler short.
    QTimer::singleShot(0, [&] {
        a.terminate();
        handlerFinished = true;
    });
    a.run();
    EXPECT_TRUE(handlerFinished);
    EXPECT_TRUE(a.terminated());
    // Asked before: run returns at once.
    EXPECT_EQ(a.run(), 0);
}

namespace {

// Runs a nested event loop for a while, as a real modal box does.
class NestedLoopPresenter : public MessagePresenter {
public:
    MessageAnswer show(const MessageRequest& request) override
    {
        shown.push_back(request.text);
        // The wait happens inside show, so the caller is still in the middle of reporting an error
        // while other events are delivered.
        spin(40);
        return MessageAnswer::ok;
    }
    std::vector<std::string> shown;
};

}  // namespace

TEST(ApplicationIdle, AModalBoxRunsNoIdleCallsAndTheyResumeAfterIt)
{
    Application& a = app();
    auto presenter = std::make_shared<NestedLoopPresenter>();
    auto previous = a.setMessagePresenter(presenter);

    // An idle handler that fails on every pass: with idle calls inside the box's loop the boxes
    // would nest without end.
    int calls = 0;
    int callsWhileModal = 0;
    // The first two passes throw and so open two boxes of 40 ms each. Of the 150 ms about 70
    // remain for passes that do not throw, which is where the count climbs above three.
    a.setOnIdle([&](void*, bool& done) {
        done = false;
        ++calls;
        // Counted before the throw, so that a failing pass made inside a box would be noticed too.
        if (a.inModalLoop())
            ++callsWhileModal;
        if (calls <= 2)
            throw std::runtime_error("tick failed");
    });
    spin(150);
    a.setOnIdle(nullptr);
    a.setMessagePresenter(previous);

    EXPECT_EQ(callsWhileModal, 0);
    EXPECT_EQ(presenter->shown, (std::vector<std::string>{"tick failed", "tick failed"}));
    EXPECT_GT(calls, 3) << "the idle calls must go on after the boxes closed";
}

TEST(ApplicationIdle, OtherEventsGetThroughWhileTheLoopSpins)
{
    Application& a = app();
    long calls = 0;
    // This handler never reports done, so the loop never goes to sleep by itself. The timer only
    // fires if pending events are served between idle calls.
    a.setOnIdle([&](void*, bool& done) {
        ++calls;
        done = false;
    });
    int fired = 0;
    QEventLoop loop;
    QTimer repeating;
    QObject::connect(&repeating, &QTimer::timeout, [&] {
        if (++fired == 3)
            loop.quit();
    });
    repeating.start(5);
    // Ends after the third tick; the long limit only keeps a loaded machine from failing it.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    a.setOnIdle(nullptr);
    EXPECT_GE(fired, 3);
    EXPECT_GT(calls, fired);
}

TEST(SystemClock, CountsNanosecondsAndMillisecondsOfOneMonotonicClock)
{
    SystemClock clock;
    std::int64_t frequency = 0, first = 0, second = 0;
    ASSERT_TRUE(clock.QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency, 1'000'000'000);
    ASSERT_TRUE(clock.QueryPerformanceCounter(&first));
    // Read between the two counter readings, so that its value is bracketed by them.
    std::uint32_t ms = clock.timeGetTime();
    ASSERT_TRUE(clock.QueryPerformanceCounter(&second));
    // The millisecond count lies between the two counter readings (modulo 2^32).
    const auto firstMs = std::uint32_t(first / 1'000'000);
    // Both sides are unsigned differences, which stay right when the 32-bit count wraps: with
    // firstMs at 4294967295 and ms at 0 the difference is 1.
    EXPECT_LE(std::uint32_t(ms - firstMs), std::uint32_t(second / 1'000'000 - first / 1'000'000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(clock.QueryPerformanceCounter(&second));
    // 20 ms are 20,000,000 ticks at the frequency of one tick per nanosecond checked above.
    EXPECT_GE(second - first, 20'000'000);
    EXPECT_GE(clock.timeGetTime() - ms, 20u);

    // Built with false, the clock reports failure from both counter functions while the
    // millisecond count keeps working, so callers can fall back on it.
    SystemClock noCounter(false);
    EXPECT_FALSE(noCounter.QueryPerformanceFrequency(&frequency));
    EXPECT_FALSE(noCounter.QueryPerformanceCounter(&first));
    EXPECT_GT(noCounter.timeGetTime(), 0u);
}

TEST(ApplicationLoop, TerminateOutsideTheLoopLeavesOtherEventLoopsWorking)
{
    Application& a = app();
    // No run is active here. The request must only be remembered, and a separate QEventLoop such
    // as the one in spin must still deliver its timers.
    a.terminate();
    EXPECT_TRUE(a.terminated());
    bool ran = false;
    QTimer::singleShot(5, [&] { ran = true; });
    spin(20);
    EXPECT_TRUE(ran);
    // The application object is shared, and a request left standing would make a later run return
    // at once.
    a.clearTerminated();
    EXPECT_FALSE(a.terminated());
}

TEST(ApplicationErrorBox, AGuardedHandlerShowsItsExceptionAndTheProgramCarriesOn)
{
    Application& a = app();
    auto messages = std::make_shared<ScriptedMessagePresenter>();
    auto previous = a.setMessagePresenter(messages);
    QTimer sender;
    int after = 0;
    // Qt calls the slots of a signal in the order they were connected. If the first let its
    // exception out, the second would be skipped and after would stay 0.
    QObject::connect(&sender, &QTimer::timeout,
                     vexil::app::guarded([] { throw std::runtime_error("Cannot open clipboard"); }));
    QObject::connect(&sender, &QTimer::timeout, [&] { ++after; });
    // Single shot, so the counts of exactly one box and one later call hold however long the loop
    // runs.
    sender.setSingleShot(true);
    sender.start(0);
    spin(30);
    a.setMessagePresenter(previous);

    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text, "Cannot open clipboard");
    EXPECT_EQ(messages->shown()[0].icon, MessageIcon::error);
    EXPECT_EQ(after, 1) << "the next handler of the same event still runs";
}

TEST(FileFilters, FilterPairsBecomeQtNameFilters)
{
    // The input alternates label and patterns, split by bars. A label that already shows its
    // patterns is kept as it is, while "Pictures" with "*.bmp;*.png" becomes "Pictures (*.bmp
    // *.png)", with spaces for the semicolons.
    EXPECT_EQ(qtNameFilters("bitmaps (*.bmp)|*.bmp").join(";;"), "bitmaps (*.bmp)");
    EXPECT_EQ(qtNameFilters("Bitmaps (*.bmp)|*.bmp"), QStringList{"Bitmaps (*.bmp)"});
    EXPECT_EQ(qtNameFilters("Pictures|*.bmp;*.png|All files (*.*)|*.*").join(";;"),
              "Pictures (*.bmp *.png);;All files (*.*)");
}

namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

// Collects the moments of the idle calls of a handler that asks to be called `delay` after each
// pass, leaving `done` as given, until the loop has run `ms`.
std::vector<SteadyClock::time_point> callsOfAWakingHandler(bool doneValue, milliseconds delay, int ms)
{
    Application& a = vexil::testing::testApplication();
    std::vector<SteadyClock::time_point> calls;
    a.setOnIdle([&](void*, bool& done) {
        calls.push_back(SteadyClock::now());
        done = doneValue;
        // Asked anew on each pass, since a request counts for one wait only.
        Application::instance().wakeIdleAfter(delay);
    });
    spin(ms);
    a.setOnIdle(nullptr);
    return calls;
}

}  // namespace

TEST(ApplicationIdleWake, TheLoopSleepsUntilTheRequestedMomentWhateverDoneSays)
{
    // With 25 ms between calls, 140 ms hold calls at about 0, 25, 50, 75, 100 and 125 ms, which is
    // six. The bounds of three and seven allow for a slow machine and one extra call.
    for (bool doneValue : {false, true}) {
        SCOPED_TRACE(doneValue ? "done left true" : "done left false");
        const auto calls = callsOfAWakingHandler(doneValue, milliseconds(25), 140);
        // Calling at once would make thousands of calls; waiting for events alone, one.
        ASSERT_GE(calls.size(), 3u);
        EXPECT_LE(calls.size(), 7u);
        // The gap is checked against 24 ms instead of 25 to tolerate a timer that fires slightly
        // early.
        for (std::size_t i = 1; i < calls.size(); ++i)
            EXPECT_GE(calls[i] - calls[i - 1], milliseconds(24)) << "call " << i;
    }
}

TEST(ApplicationIdleWake, AnEventEndsTheWaitAtOnce)
{
    Application& a = vexil::testing::testApplication();
    std::vector<SteadyClock::time_point> calls;
    a.setOnIdle([&](void*, bool& done) {
        calls.push_back(SteadyClock::now());
        done = false;
        // Ten seconds cannot pass within the 80 ms of the loop, so a second call can only be
        // caused by an event.
        Application::instance().wakeIdleAfter(std::chrono::seconds(10));
    });
    SteadyClock::time_point eventAt;
    QTimer::singleShot(30, [&] { eventAt = SteadyClock::now(); });
    spin(80);
    a.setOnIdle(nullptr);

    // The loop's own quit may bring one more call at the very end.
    ASSERT_GE(calls.size(), 2u) << "the first call, and one after the event";
    EXPECT_LE(calls.size(), 3u);
    EXPECT_GE(calls[1], eventAt);
}

TEST(ApplicationIdleWake, TheBusyLoopIgnoresRequestsAndCallsAtOnce)
{
    Application& a = vexil::testing::testApplication();
    a.setIdleWaiting(IdleWaiting::busy);
    // More than 100 calls in 50 ms are possible only if the 25 ms requests are ignored; honouring
    // them would give about three.
    const auto notDone = callsOfAWakingHandler(false, milliseconds(25), 50);
    const auto done = callsOfAWakingHandler(true, milliseconds(25), 110);
    // Back to sleeping, because the mode belongs to the shared application and would change the
    // other wake tests.
    a.setIdleWaiting(IdleWaiting::sleep);
    EXPECT_GT(notDone.size(), 100u);
    EXPECT_LE(done.size(), 2u) << "done left true: the busy loop waits for the next event";
}

namespace {

// The moments of the idle calls of a handler that `pass` runs with the call's number, until the
// loop has run `ms`.
std::vector<SteadyClock::time_point> callsOf(const std::function<void(std::size_t call, bool& done)>& pass, int ms)
{
    Application& a = vexil::testing::testApplication();
    std::vector<SteadyClock::time_point> calls;
    a.setOnIdle([&](void*, bool& done) {
        calls.push_back(SteadyClock::now());
        pass(calls.size() - 1, done);
    });
    spin(ms);
    a.setOnIdle(nullptr);
    return calls;
}

}  // namespace

TEST(ApplicationIdleWake, TheShortestRequestOfAPassCounts)
{
    const auto calls = callsOf(
        [](std::size_t, bool&) {
            Application::instance().wakeIdleAfter(milliseconds(50));
            Application::instance().wakeIdleAfter(milliseconds(20));
            Application::instance().wakeIdleAfter(milliseconds(40));
        },
        160);
    ASSERT_GE(calls.size(), 3u);
    auto shortest = calls[1] - calls[0];
    for (std::size_t i = 1; i < calls.size(); ++i) {
        // Measured from the start of the pass, a moment before the handler reads the clock.
        EXPECT_GE(calls[i] - calls[i - 1], milliseconds(19)) << "never before the moment, call " << i;
        shortest = std::min(shortest, calls[i] - calls[i - 1]);
    }
    // A late wake-up only lengthens a gap: one short gap shows that neither 50 nor 40 counted.
    EXPECT_LT(shortest, milliseconds(40));
}

TEST(ApplicationIdleWake, ARequestHoldsForItsPassOnly)
{
    // Asked once, on the first call, and never again: one wake-up, then the loop waits for events.
    const auto calls = callsOf(
        [](std::size_t call, bool&) {
            if (call == 0)
                Application::instance().wakeIdleAfter(milliseconds(10));
        },
        120);
    // The loop's own quit may bring one more call at the very end.
    ASSERT_GE(calls.size(), 2u) << "the first call, and the one it asked for";
    EXPECT_LE(calls.size(), 3u);
    EXPECT_GE(calls[1] - calls[0], milliseconds(9));
}

TEST(ApplicationIdleWake, AMomentAlreadyPastCallsAgainAtOnce)
{
    // `done` left true would wait for the next event; the request for a past moment does not.
    const auto calls =
        callsOf([](std::size_t, bool&) { Application::instance().wakeIdleAfter(std::chrono::nanoseconds(-5)); }, 50);
    EXPECT_GT(calls.size(), 100u);
}
