#include <vexil/app/application.h>
#include <vexil/app/guarded.h>
#include <vexil/app/scripted_messages.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vexil::app;

namespace {

Application& app()
{
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    Application::instance().initialize(argc, argv);
    return Application::instance();
}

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
        done = calls >= 5;
    });

    int callsWhenEventArrived = -1;
    QTimer::singleShot(60, [&] { callsWhenEventArrived = calls; });
    spin(120);

    // Over 60 ms a loop that kept calling would have made thousands of calls.
    EXPECT_EQ(callsWhenEventArrived, 5);
    EXPECT_GE(calls, 6) << "the next event must bring one more idle call";
    EXPECT_LE(calls, 8);
    EXPECT_EQ(sender, &a);
    a.setOnIdle(nullptr);
}

TEST(ApplicationIdle, ReplacingTheHandlerFromInsideItselfIsSafe)
{
    Application& a = app();
    int first = 0, second = 0;
    a.setOnIdle([&](void*, bool& done) {
        ++first;
        a.setOnIdle([&](void*, bool& d) { ++second; d = second >= 3; });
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
    ASSERT_GE(scripted->shown().size(), 2u);
    EXPECT_EQ(scripted->shown()[1].text, "idle failed");
    a.setMessagePresenter(previous);
}

TEST(ApplicationLoop, TerminateEndsTheLoopAfterTheCurrentHandler)
{
    Application& a = app();
    bool handlerFinished = false;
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

TEST(ApplicationErrorBox, AGuardedHandlerShowsItsExceptionAndTheProgramCarriesOn)
{
    Application& a = app();
    auto messages = std::make_shared<ScriptedMessagePresenter>();
    auto previous = a.setMessagePresenter(messages);
    QTimer sender;
    int after = 0;
    QObject::connect(&sender, &QTimer::timeout, vexil::app::guarded([] { throw std::runtime_error("Cannot open clipboard"); }));
    QObject::connect(&sender, &QTimer::timeout, [&] { ++after; });
    sender.setSingleShot(true);
    sender.start(0);
    spin(30);
    a.setMessagePresenter(previous);

    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text, "Cannot open clipboard");
    EXPECT_EQ(messages->shown()[0].icon, MessageIcon::error);
    EXPECT_EQ(after, 1) << "the next handler of the same event still runs";
}
