#include "idle/idle_driver.h"

#include "idle/arrive_early.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <exception>
#include <memory>
#include <utility>

namespace vexil::app {

IdleDriver::IdleDriver(IdleHost& host, QObject* parent)
    : QObject(parent), host_(host), waker_([this] { woken(); }, this)
{
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { pass(); });
    QCoreApplication::instance()->installEventFilter(this);
}

void IdleDriver::arm()
{
    waiting_ = false;
    due_.reset();
    waker_.disarm();
    if (host_.idleHandler() && !timer_.isActive())
        timer_.start();
}

void IdleDriver::pass()
{
    std::shared_ptr<IdleHandler> handler = host_.idleHandler();
    if (!handler || !*handler) {
        timer_.stop();
        return;
    }
    if (host_.inModalLoop()) {
        // The end of the modal loop arms the idle calls again.
        timer_.stop();
        waker_.disarm();
        waiting_ = true;
        return;
    }
    TimePoint start = std::chrono::steady_clock::now();
    if (due_) {
        // Until the last stretch the passes only turn the loop; that stretch is waited out here.
        if (*due_ - start > arriveEarly)
            return;
        while (start < *due_)
            start = std::chrono::steady_clock::now();
        due_.reset();
    }
    bool done = true;
    const std::optional<std::chrono::nanoseconds> request = host_.callIdle(*handler, done);
    if (request && host_.sleepsUntilRequested()) {
        // Measured from the start of the pass, which came before anything the handler read.
        sleepUntil(start + *request);
        return;
    }
    if (!done)
        return;
    timer_.stop();
    waiting_ = true;
}

void IdleDriver::sleepUntil(TimePoint due)
{
    due_ = due;
    const TimePoint now = std::chrono::steady_clock::now();
    const TimePoint ring = due - lead_.leadFor(due - now);
    // Too close to sleep: the passes turn the loop until the moment has come.
    if (ring <= now)
        return;
    timer_.stop();
    waiting_ = true;
    waker_.arm(ring);
}

void IdleDriver::woken()
{
    lead_.record(std::chrono::steady_clock::now() - waker_.deadline());
    if (!waiting_ || host_.inModalLoop())
        return;
    waiting_ = false;
    if (host_.idleHandler() && !timer_.isActive())
        timer_.start();
}

bool IdleDriver::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &timer_ || waker_.owns(watched))
        return false;
    // Any other event ends a wait at once, also the last fraction before a requested moment.
    if ((waiting_ || due_) && !host_.inModalLoop())
        arm();
    if (event->type() == QEvent::WindowStateChange && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool was = change->oldState() & Qt::WindowMinimized;
        const bool is = static_cast<QWidget*>(watched)->windowState() & Qt::WindowMinimized;
        if (is && !was)
            host_.windowMinimized();
        else if (was && !is)
            host_.windowRestored();
    }
    return false;
}

}  // namespace vexil::app
