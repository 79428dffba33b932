#include <vexil/kit/VexilTimer.h>

#include <vexil/testing/app_environment.h>
#include <vexil/testing/manual_clock.h>
#include <vexil/testing/row_name.h>

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

// Counts every allocation of this test program, to show that an idle pass makes none.
namespace {
std::atomic<long> allocations{0};
}
void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using vexil::app::Application;
using vexil::kit::TVexilTimer;

namespace {

using vexil::testing::PrintTo;

constexpr std::int64_t second = 1'000'000'000;

using FakeClock = vexil::testing::ManualClock;  // moves only when the test moves it

// One pass of whatever the application has installed as its idle handler. Returns Done.
bool idlePass()
{
    bool done = true;
    if (auto handler = Application::instance().onIdle())
        handler(&Application::instance(), done);
    return done;
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { Application::instance().setOnIdle(nullptr); }
    void TearDown() override { Application::instance().setOnIdle(nullptr); }

    // Sets the three rates the way the viewer does.
    static void setRates(TVexilTimer& timer, int target, int min, int max)
    {
        timer.SetMaxFPS(max);
        timer.SetMinFPS(min);
        timer.SetTargetFPS(target);
    }

    FakeClock clock;
};

TEST_F(TimerTest, ConstructionSetsTheDefaultsAndTakesTheIdleSlotWithoutCallingTheOldHandler)
{
    int oldCalls = 0;
    Application::instance().setOnIdle([&](void*, bool&) { ++oldCalls; });
    {
        TVexilTimer timer(nullptr, clock);
        EXPECT_FALSE(timer.Enabled());
        EXPECT_EQ(timer.TargetFPS(), 0);
        EXPECT_EQ(timer.MinFPS(), 10);
        EXPECT_EQ(timer.MaxFPS(), 120);
        EXPECT_EQ(timer.FPSWarningFrames(), 10);
        EXPECT_TRUE(timer.HighResolution());
        EXPECT_EQ(timer.Frequency(), second);
        EXPECT_EQ(timer.TargetTicks(), 0);
        EXPECT_EQ(timer.MinTicks(), 100'000'000);
        EXPECT_EQ(timer.MaxTicks(), 8'333'333);
        EXPECT_TRUE(clock.periodCalls.empty());

        // Never enabled: the pass returns at once, Done keeps its value.
        EXPECT_TRUE(idlePass());
        EXPECT_EQ(oldCalls, 0);
    }
    EXPECT_FALSE(Application::instance().onIdle()) << "destruction leaves no idle handler";
}

struct PacingRow {
    const char* name;
    int target, min, max;
    // Clock advances before each pass, and whether that pass raises a frame.
    std::vector<std::pair<std::int64_t, bool>> passes;
    float delta, seconds;  // of the last frame raised
};

class TimerPacing : public TimerTest, public ::testing::WithParamInterface<PacingRow> {};

TEST_P(TimerPacing, RaisesFramesAndMeasuresThem)
{
    const PacingRow& row = GetParam();
    TVexilTimer timer(nullptr, clock);
    setRates(timer, row.target, row.min, row.max);
    int frames = 0;
    timer.SetOnTimer([&](QObject* sender) {
        EXPECT_EQ(sender, &timer);
        ++frames;
    });
    clock.now = 7 * second;  // any start
    timer.SetEnabled(true);
    for (size_t i = 0; i < row.passes.size(); ++i) {
        clock.advance(row.passes[i].first);
        const int before = frames;
        EXPECT_FALSE(idlePass()) << "an enabled timer keeps the loop spinning";
        EXPECT_EQ(frames - before, row.passes[i].second ? 1 : 0) << "pass " << i;
    }
    EXPECT_FLOAT_EQ(timer.FrameDelta(), row.delta);
    EXPECT_FLOAT_EQ(timer.FrameSeconds(), row.seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TimerPacing,
    ::testing::Values(
        // The viewer's settings: one frame per period, never faster, delta exactly 1.
        PacingRow{
            "viewer20", 20, 20, 20, {{49'999'999, false}, {1, true}, {50'000'000, true}, {10, false}}, 1.0f, 0.05f},
        // A stall of 3 s counts as one minimum-rate period: 6 target periods of 60 per second.
        PacingRow{"targetAfterStall", 60, 10, 120, {{3 * second, true}}, 100'000'000.0f / 16'666'666.0f, 0.1f},
        // The cap holds frames back below the target period too.
        PacingRow{"targetCappedByMax", 200, 10, 50, {{5'000'000, false}, {14'999'999, false}, {1, true}}, 4.0f, 0.02f},
        PacingRow{"freeUncapped", 0, 0, 0, {{0, true}, {1'234, true}}, 1.234e-6f, 1.234e-6f},
        PacingRow{"freeCapped", 0, 10, 100, {{9'999'999, false}, {1, true}}, 0.01f, 0.01f},
        PacingRow{"freeClamped", 0, 10, 0, {{3 * second, true}}, 0.1f, 0.1f},
        PacingRow{"freeUnclamped", 0, 0, 0, {{5 * second, true}}, 5.0f, 5.0f},
        PacingRow{"negativeTargetIsFree", -1, 10, 0, {{250'000, true}}, 0.00025f, 0.00025f}),
    vexil::testing::RowName());

struct BoundaryRow {
    const char* name;
    int target, min, max;
    std::int64_t elapsed;
    bool frame;
    int slowPasses;
};

class TimerBoundary : public TimerTest, public ::testing::WithParamInterface<BoundaryRow> {};

TEST_P(TimerBoundary, StrictAndNonStrictComparisons)
{
    const BoundaryRow& row = GetParam();
    TVexilTimer timer(nullptr, clock);
    setRates(timer, row.target, row.min, row.max);
    int frames = 0;
    timer.SetOnTimer([&](QObject*) { ++frames; });
    timer.SetEnabled(true);
    clock.advance(row.elapsed);
    idlePass();
    EXPECT_EQ(frames, row.frame ? 1 : 0);
    EXPECT_EQ(timer.SlowPassCount(), row.slowPasses);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Ticks, TimerBoundary,
    ::testing::Values(
        // 60 per second: 16,666,666 ticks; 40 per second: 25,000,000; 30 per second: 33,333,333.
        BoundaryRow{"elapsedEqualsTarget", 60, 0, 0, 16'666'666, true, 0},
        BoundaryRow{"elapsedBelowTarget", 60, 0, 0, 16'666'665, false, 0},
        BoundaryRow{"elapsedEqualsMax", 0, 0, 40, 25'000'000, true, 0},
        BoundaryRow{"elapsedBelowMax", 0, 0, 40, 24'999'999, false, 0},
        BoundaryRow{"elapsedEqualsMinIsNotSlow", 0, 30, 0, 33'333'333, true, 0},
        BoundaryRow{"elapsedAboveMinIsSlow", 0, 30, 0, 33'333'334, true, 1},
        // Clamped to the minimum period, which is still shorter than the target period.
        BoundaryRow{"clampCanHoldBackTheTarget", 60, 100, 0, second, false, 1}),
    vexil::testing::RowName());
// clang-format on

struct WarningRow {
    int warningFrames;
    int firstWarningPass;  // 1-based
};

void PrintTo(const WarningRow& row, std::ostream* out)
{
    *out << "warningFrames " << row.warningFrames << ", first warning on pass " << row.firstWarningPass;
}

class TimerWarning : public TimerTest, public ::testing::WithParamInterface<WarningRow> {};

TEST_P(TimerWarning, ComesOnAfterConsecutiveSlowPassesStaysOnAndClears)
{
    const WarningRow& row = GetParam();
    TVexilTimer timer(nullptr, clock);  // MinFPS 10, MaxFPS 120
    timer.SetFPSWarningFrames(row.warningFrames);
    timer.SetEnabled(true);
    for (int pass = 1; pass <= row.firstWarningPass + 2; ++pass) {
        clock.advance(200'000'000);  // two minimum periods: slow
        idlePass();
        EXPECT_EQ(timer.FPSWarning(), pass >= row.firstWarningPass) << "pass " << pass;
        EXPECT_LT(timer.SlowPassCount(), std::max(row.warningFrames, 1));
    }
    clock.advance(100'000'000);  // exactly one minimum period: not slow
    idlePass();
    EXPECT_FALSE(timer.FPSWarning());
    EXPECT_EQ(timer.SlowPassCount(), 0);

    // Changing the threshold starts the count again.
    clock.advance(200'000'000);
    idlePass();
    timer.SetFPSWarningFrames(row.warningFrames + 1);
    EXPECT_EQ(timer.SlowPassCount(), 0);
    EXPECT_FALSE(timer.FPSWarning());
}

INSTANTIATE_TEST_SUITE_P(Frames, TimerWarning,
                         ::testing::Values(WarningRow{10, 10}, WarningRow{1, 1}, WarningRow{0, 1}, WarningRow{-4, 1}),
                         [](const auto& info) {
                             const int frames = info.param.warningFrames;
                             return "after" + (frames < 0 ? "Minus" + std::to_string(-frames) : std::to_string(frames));
                         });

TEST_F(TimerTest, NoMinimumRateMeansNoClampAndNoWarning)
{
    TVexilTimer timer(nullptr, clock);
    timer.SetMinFPS(0);
    timer.SetFPSWarningFrames(1);
    timer.SetEnabled(true);
    for (int i = 0; i < 3; ++i) {
        clock.advance(4 * second);
        idlePass();
        EXPECT_FALSE(timer.FPSWarning());
    }
    EXPECT_FLOAT_EQ(timer.FrameDelta(), 4.0f);
}

TEST_F(TimerTest, NegativeMaxFpsKeepsTheCapAtTheLastPositivePeriod)
{
    TVexilTimer timer(nullptr, clock);
    int frames = 0;
    timer.SetOnTimer([&](QObject*) { ++frames; });
    timer.SetMaxFPS(-5);
    EXPECT_EQ(timer.MaxTicks(), 8'333'333);  // the constructor's 120 per second
    timer.SetEnabled(true);
    clock.advance(8'333'332);
    idlePass();
    EXPECT_EQ(frames, 0);
    clock.advance(1);
    idlePass();
    EXPECT_EQ(frames, 1);

    timer.SetMaxFPS(50);
    timer.SetMaxFPS(-1);
    EXPECT_EQ(timer.MaxTicks(), 20'000'000);
    timer.SetTargetFPS(-3);
    EXPECT_EQ(timer.TargetTicks(), 0) << "a rate of 0 or less computes no period";
}

TEST_F(TimerTest, TheViewersStoredSettingsRunFreeUntilTheRatesAreSet)
{
    TVexilTimer timer(nullptr, clock);
    // What the viewer's form stores: everything zero.
    timer.SetEnabled(false);
    timer.SetTargetFPS(0);
    timer.SetMinFPS(0);
    timer.SetMaxFPS(0);
    timer.SetFPSWarningFrames(0);
    EXPECT_EQ(timer.MinTicks(), 100'000'000) << "the constructor's periods stay in place";
    EXPECT_EQ(timer.MaxTicks(), 8'333'333);

    int frames = 0;
    timer.SetOnTimer([&](QObject*) { ++frames; });
    timer.SetEnabled(true);
    for (std::int64_t step : {std::int64_t(0), std::int64_t(1), 3 * second}) {
        clock.advance(step);
        idlePass();
    }
    EXPECT_EQ(frames, 3) << "free-running and uncapped: a frame on every pass";
    EXPECT_FLOAT_EQ(timer.FrameDelta(), 3.0f) << "and unclamped";
    EXPECT_FALSE(timer.FPSWarning());

    setRates(timer, 20, 20, 20);
    EXPECT_EQ(timer.TargetTicks(), 50'000'000);
    EXPECT_EQ(timer.MinTicks(), 50'000'000);
    EXPECT_EQ(timer.MaxTicks(), 50'000'000);
}

TEST_F(TimerTest, EnablingAnEnabledTimerDoesNotRestartTheMeasurement)
{
    TVexilTimer timer(nullptr, clock);
    setRates(timer, 20, 20, 20);
    int frames = 0;
    timer.SetOnTimer([&](QObject*) { ++frames; });
    clock.now = 1000;
    timer.SetEnabled(true);
    EXPECT_EQ(timer.LastFrameTime(), 1000);
    EXPECT_EQ(timer.WindowStart(), 1000);

    clock.advance(30'000'000);
    timer.SetEnabled(true);
    EXPECT_EQ(timer.LastFrameTime(), 1000);
    clock.advance(20'000'000);
    idlePass();
    EXPECT_EQ(frames, 1);

    // Off and on again: the next frame is one full period after re-enabling.
    clock.advance(10'000'000);
    timer.SetEnabled(false);
    EXPECT_TRUE(idlePass()) << "a disabled timer lets the loop wait";
    timer.SetEnabled(true);
    EXPECT_EQ(timer.LastFrameTime(), clock.now);
    EXPECT_EQ(timer.FrameCount(), 0);
    clock.advance(49'999'999);
    idlePass();
    EXPECT_EQ(frames, 1);
    clock.advance(1);
    idlePass();
    EXPECT_EQ(frames, 2);
}

TEST_F(TimerTest, CountsTheFramesOfEachWholeSecond)
{
    TVexilTimer timer(nullptr, clock);
    setRates(timer, 20, 20, 20);
    std::vector<int> countsSeenByHandler;
    timer.SetOnTimer([&](QObject*) { countsSeenByHandler.push_back(timer.FrameCount()); });
    timer.SetEnabled(true);
    for (int i = 0; i < 19; ++i) {
        clock.advance(50'000'000);
        idlePass();
    }
    EXPECT_EQ(timer.FPS(), 0) << "no whole second has passed";
    EXPECT_EQ(timer.FrameCount(), 19);
    EXPECT_EQ(countsSeenByHandler.back(), 18) << "the handler's frame is not counted yet";
    clock.advance(50'000'000);  // t = 1 s: the window closes before this frame is counted
    idlePass();
    EXPECT_EQ(timer.FPS(), 19);
    for (int i = 0; i < 20; ++i) {
        clock.advance(50'000'000);
        idlePass();
    }
    EXPECT_EQ(timer.FPS(), 20);
    EXPECT_EQ(timer.WindowStart(), 2 * second);
}

TEST_F(TimerTest, AFailingHandlerLeavesThePassAndTheNextPassRunsNormally)
{
    int savedCalls = 0;
    Application::instance().setOnIdle([&](void*, bool&) { ++savedCalls; });
    TVexilTimer timer(nullptr, clock);
    setRates(timer, 0, 0, 0);
    bool fail = true;
    timer.SetOnTimer([&](QObject*) {
        if (fail)
            throw std::runtime_error("draw failed");
    });
    timer.SetEnabled(true);
    clock.advance(40);
    EXPECT_THROW(idlePass(), std::runtime_error);
    EXPECT_EQ(timer.LastFrameTime(), 0);
    EXPECT_EQ(timer.FrameCount(), 0);
    EXPECT_EQ(savedCalls, 0);

    fail = false;
    clock.advance(2);
    idlePass();
    EXPECT_EQ(timer.LastFrameTime(), 42);
    EXPECT_EQ(timer.FrameCount(), 1);
    EXPECT_EQ(savedCalls, 1);
    EXPECT_FLOAT_EQ(timer.FrameSeconds(), 42e-9f) << "the failed pass's time is counted again";
}

TEST_F(TimerTest, TheSavedHandlerGetsTheSameSenderAndDoneVariable)
{
    void* seenSender = nullptr;
    bool seenDone = true;
    Application::instance().setOnIdle([&](void* sender, bool& done) {
        seenSender = sender;
        seenDone = done;
        done = true;  // may let the loop wait again
    });
    TVexilTimer timer(nullptr, clock);
    timer.SetEnabled(true);
    EXPECT_TRUE(idlePass());
    EXPECT_EQ(seenSender, &Application::instance());
    EXPECT_FALSE(seenDone) << "the timer cleared Done before passing it on";
}

TEST_F(TimerTest, TwoTimersChainAndDestroyingEitherLeavesNoIdleHandler)
{
    std::vector<std::string> order;
    auto* first = new TVexilTimer(nullptr, clock);
    auto* second = new TVexilTimer(nullptr, clock);
    for (auto [timer, name] : {std::pair{first, "first"}, std::pair{second, "second"}}) {
        setRates(*timer, 0, 0, 0);
        timer->SetOnTimer([&order, name = std::string(name)](QObject*) { order.push_back(name); });
        timer->SetEnabled(true);
    }
    idlePass();
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));

    // The newer timer disabled: it returns at once and does not pass the event on.
    order.clear();
    second->SetEnabled(false);
    EXPECT_TRUE(idlePass());
    EXPECT_TRUE(order.empty());

    delete first;
    EXPECT_FALSE(Application::instance().onIdle());
    // The handler the second timer saved from the first one is now inert, not a dangling call.
    order.clear();
    second->SetEnabled(true);
    bool done = true;
    second->AppIdle(&Application::instance(), done);
    EXPECT_EQ(order, (std::vector<std::string>{"second"}));
    delete second;
    EXPECT_FALSE(Application::instance().onIdle());
}

TEST_F(TimerTest, AnIdlePassAllocatesNothing)
{
    int savedCalls = 0;
    Application::instance().setOnIdle([&](void*, bool&) { ++savedCalls; });
    TVexilTimer timer(nullptr, clock);
    setRates(timer, 60, 60, 60);
    int frames = 0;
    timer.SetOnTimer([&](QObject*) { ++frames; });
    timer.SetEnabled(true);
    auto handler = Application::instance().onIdle();

    const long before = allocations.load();
    for (int i = 0; i < 1000; ++i) {
        clock.advance(5'000'000);
        bool done = true;
        handler(&Application::instance(), done);
    }
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_EQ(savedCalls, 1000);
    EXPECT_GT(frames, 200);
}

struct PeriodRow {
    bool performanceCounter;
    int rate;
    std::int32_t period;
};

void PrintTo(const PeriodRow& row, std::ostream* out)
{
    *out << (row.performanceCounter ? "counter" : "milliseconds") << " at " << row.rate << " per second";
}

class TimerPeriods : public TimerTest, public ::testing::WithParamInterface<PeriodRow> {};

TEST_P(TimerPeriods, AreTheClockFrequencyDividedByTheRate)
{
    const PeriodRow& row = GetParam();
    clock.counter = row.performanceCounter;
    {
        TVexilTimer timer(nullptr, clock);
        EXPECT_EQ(timer.HighResolution(), row.performanceCounter);
        EXPECT_EQ(timer.Frequency(), row.performanceCounter ? second : 1000);
        setRates(timer, row.rate, row.rate, row.rate);
        EXPECT_EQ(timer.TargetTicks(), row.period);
        EXPECT_EQ(timer.MinTicks(), row.period);
        EXPECT_EQ(timer.MaxTicks(), row.period);
    }
    if (row.performanceCounter)
        EXPECT_TRUE(clock.periodCalls.empty());
    else
        EXPECT_EQ(clock.periodCalls, (std::vector<std::string>{"begin 1", "end 1"}));
}

INSTANTIATE_TEST_SUITE_P(Clocks, TimerPeriods,
                         ::testing::Values(PeriodRow{false, 20, 50}, PeriodRow{false, 120, 8}, PeriodRow{false, 60, 16},
                                           PeriodRow{false, 1000, 1}, PeriodRow{true, 20, 50'000'000},
                                           PeriodRow{true, 120, 8'333'333}, PeriodRow{true, 1, 1'000'000'000}),
                         [](const auto& info) {
                             return std::string(info.param.performanceCounter ? "counter" : "milliseconds") + "At" +
                                    std::to_string(info.param.rate);
                         });

TEST_F(TimerTest, MillisecondClockPacesInWholeMillisecondsAndCarriesOnPastTheWrap)
{
    clock.counter = false;
    TVexilTimer timer(nullptr, clock);
    setRates(timer, 20, 20, 20);
    int frames = 0;
    timer.SetOnTimer([&](QObject*) { ++frames; });
    clock.milliseconds = 0xFFFFFFF0u;  // 16 ms before the 32-bit count wraps
    timer.SetEnabled(true);
    clock.advance(49);
    idlePass();
    EXPECT_EQ(frames, 0);
    clock.advance(1);  // 50 ms, across the wrap
    idlePass();
    EXPECT_EQ(frames, 1);
    EXPECT_FLOAT_EQ(timer.FrameDelta(), 1.0f);
    EXPECT_FLOAT_EQ(timer.FrameSeconds(), 0.05f);
    clock.advance(50);
    idlePass();
    EXPECT_EQ(frames, 2);
}

TEST_F(TimerTest, WhileDesignedItTouchesNoClockAndNoIdleSlotAndSettersOnlyStore)
{
    int oldCalls = 0;
    Application::instance().setOnIdle([&](void*, bool&) { ++oldCalls; });
    vexil::app::TComponent form;
    form.setDesigning(true);
    auto* timer = new TVexilTimer(&form, clock);
    EXPECT_TRUE(timer->designing());
    EXPECT_EQ(clock.reads, 0);
    EXPECT_EQ(timer->Frequency(), 0);
    EXPECT_EQ(timer->MinFPS(), 10);
    EXPECT_EQ(timer->MinTicks(), 0);
    idlePass();
    EXPECT_EQ(oldCalls, 1) << "the idle handler was not taken over";

    timer->SetTargetFPS(30);
    timer->SetEnabled(true);
    EXPECT_EQ(timer->TargetTicks(), 0);
    EXPECT_EQ(clock.reads, 0);
    delete timer;
    EXPECT_FALSE(Application::instance().onIdle()) << "destruction clears the slot in every state";
    EXPECT_TRUE(clock.periodCalls.empty());
}

TEST_F(TimerTest, OwnerDeletesTheTimer)
{
    auto* owner = new QObject;
    auto* timer = new TVexilTimer(owner, clock);
    EXPECT_EQ(timer->Owner(), owner);
    delete owner;
    EXPECT_FALSE(Application::instance().onIdle());
}

// The real road: the Qt application's idle processing, the system clock, and OnTimer. With all
// three rates alike every frame accounts for exactly one period whatever the clock says, so the
// test also watches the clock itself: each frame comes one period or more after the one before,
// by the timer's reading and by a clock of the test's own.
TEST_F(TimerTest, RaisesFramesFromTheApplicationsIdleProcessing)
{
    static int argc = 1;
    static char name[] = "kit_timer_tests";
    static char* argv[] = {name, nullptr};
    Application::instance().initialize(argc, argv);

    using std::chrono::steady_clock;
    constexpr auto period = std::chrono::milliseconds(5);  // 200 frames a second
    TVexilTimer timer(nullptr, vexil::app::systemClock());
    setRates(timer, 200, 200, 200);
    QEventLoop loop;
    std::vector<float> deltas;
    std::vector<std::int64_t> elapsedTicks;  // since the frame before, as the timer read its clock
    std::vector<steady_clock::time_point> frameTimes;
    timer.SetOnTimer([&](QObject*) {
        deltas.push_back(timer.FrameDelta());
        elapsedTicks.push_back(timer.CurrentTime() - timer.LastFrameTime());
        frameTimes.push_back(steady_clock::now());
        if (deltas.size() == 5) {
            timer.SetEnabled(false);
            loop.quit();
        }
    });
    const steady_clock::time_point enabled = steady_clock::now();
    timer.SetEnabled(true);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // a safety net only
    loop.exec();
    ASSERT_EQ(deltas.size(), 5u) << "frames stopped coming";
    EXPECT_EQ(deltas, std::vector<float>(5, 1.0f));
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_GE(elapsedTicks[i], timer.MaxTicks()) << "frame " << i;
        // The timer read the clock after `enabled` was taken and before the frame's own reading.
        EXPECT_GE(frameTimes[i] - enabled, period * int(i + 1)) << "frame " << i;
    }
}

}  // namespace

// When the timer asks the application to call it again: the moment its next frame is due, one
// clock tick early, measured from the pass; nothing when a handler is chained, so that handler is
// called as often as before.
namespace {

using std::chrono::nanoseconds;
using vexil::testing::ManualClock;

struct WakeRow {
    const char* name;
    bool counter;
    int target, min, max;
    std::int64_t advance;             // clock ticks from enabling to the pass
    bool frame;                       // the pass raises one
    std::optional<nanoseconds> wake;  // what it asks for
    bool done;
};

class TimerWake : public ::testing::TestWithParam<WakeRow> {
protected:
    void SetUp() override { Application::instance().setOnIdle(nullptr); }
    void TearDown() override { Application::instance().setOnIdle(nullptr); }
};

TEST_P(TimerWake, AsksToBeCalledWhenTheNextFrameIsDue)
{
    const WakeRow& row = GetParam();
    Application& application = Application::instance();
    ManualClock clock;
    clock.counter = row.counter;
    TVexilTimer timer(nullptr, clock);
    timer.SetMaxFPS(row.max);
    timer.SetMinFPS(row.min);
    timer.SetTargetFPS(row.target);
    int frames = 0;
    timer.SetOnTimer([&](QObject*) { ++frames; });
    clock.now = 7 * ManualClock::second;
    clock.milliseconds = 7000;
    timer.SetEnabled(true);
    clock.advance(row.advance);

    clock.wakeRequest.reset();
    bool done = true;
    application.onIdle()(&application, done);
    EXPECT_EQ(frames, row.frame ? 1 : 0);
    EXPECT_EQ(clock.wakeRequest, row.wake);
    EXPECT_EQ(done, row.done);
}

constexpr nanoseconds ms(std::int64_t n)
{
    return nanoseconds(n * 1'000'000);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, TimerWake,
    ::testing::Values(
        // The viewer's settings at 20 per second: 50 ms from the last frame.
        WakeRow{"notYetDue", true, 20, 20, 20, 10'000'000, false, ms(40) - nanoseconds(1), false},
        WakeRow{"dueNow", true, 20, 20, 20, 50'000'000, true, ms(50) - nanoseconds(1), false},
        WakeRow{"lateFrameMeasuresFromThisPass", true, 20, 20, 20, 73'000'000, true, ms(50) - nanoseconds(1), false},
        // The longer of the target's and the cap's periods decides.
        WakeRow{"capLongerThanTarget", true, 200, 10, 50, 5'000'000, false, ms(15) - nanoseconds(1), false},
        WakeRow{"targetLongerThanCap", true, 25, 10, 100, 5'000'000, false, ms(35) - nanoseconds(1), false},
        WakeRow{"freeRunningCapped", true, 0, 10, 100, 3'000'000, false, ms(7) - nanoseconds(1), false},
        // A negative cap keeps the constructor's period of 120 per second.
        WakeRow{"negativeCap", true, 0, 10, -5, 1'000'000, false, nanoseconds(8'333'333 - 1'000'000 - 1), false},
        // Free-running and uncapped: a frame on every pass, so it asks to be called at once.
        WakeRow{"freeRunningUncapped", true, 0, 0, 0, 5, true, std::nullopt, false},
        // A minimum-rate period shorter than the target's holds every frame back: nothing to
        // wake for until a setting changes.
        WakeRow{"clampHoldsEveryFrameBack", true, 60, 100, 0, 2 * ManualClock::second, false, std::nullopt, true},
        // Whole milliseconds: a reading of 50 ms may come up to a millisecond before the moment.
        WakeRow{"millisecondClock", false, 20, 20, 20, 10, false, ms(39), false},
        WakeRow{"millisecondClockDue", false, 20, 20, 20, 50, true, ms(49), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimerWakeChained, AChainedHandlerKeepsTheLoopCallingAtOnce)
{
    Application& application = Application::instance();
    bool savedSawDone = true;
    application.setOnIdle([&](void*, bool& done) { savedSawDone = done; });
    ManualClock clock;
    {
        TVexilTimer timer(nullptr, clock);
        timer.SetMaxFPS(20);
        timer.SetMinFPS(20);
        timer.SetTargetFPS(20);
        timer.SetEnabled(true);
        clock.advance(10'000'000);
        bool done = true;
        application.onIdle()(&application, done);
        EXPECT_FALSE(done);
        EXPECT_FALSE(savedSawDone);
        EXPECT_EQ(clock.wakeRequest, std::nullopt);

        timer.SetEnabled(false);
        done = true;
        application.onIdle()(&application, done);
        EXPECT_TRUE(done);
        EXPECT_EQ(clock.wakeRequest, std::nullopt);
    }
    application.setOnIdle(nullptr);
}

// The real loop: between frames the thread waits, so the timer's idle passes are a few per
// frame instead of thousands, and each frame still measures exactly one period.
TEST(TimerWakeLoop, TheLoopSleepsBetweenFramesAndFramesStayOnTime)
{
    Application& application = vexil::testing::testApplication();
    application.setOnIdle(nullptr);
    {
        TVexilTimer timer(nullptr, vexil::app::systemClock());
        timer.SetMaxFPS(50);
        timer.SetMinFPS(50);
        timer.SetTargetFPS(50);
        long passes = 0;
        const vexil::app::IdleHandler timerPass = application.onIdle();
        application.setOnIdle([&](void* sender, bool& done) {
            ++passes;
            timerPass(sender, done);
        });
        QEventLoop loop;
        std::vector<float> deltas;
        timer.SetOnTimer([&](QObject*) {
            deltas.push_back(timer.FrameDelta());
            if (deltas.size() == 10) {
                timer.SetEnabled(false);
                loop.quit();
            }
        });
        timer.SetEnabled(true);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // a safety net only
        loop.exec();
        EXPECT_EQ(deltas, std::vector<float>(10, 1.0f));
        // A busy loop makes tens of thousands of passes in these 200 ms.
        EXPECT_LT(passes, 10 * 10) << "passes for 10 frames";
    }
    application.setOnIdle(nullptr);
}

}  // namespace
