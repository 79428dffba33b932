#pragma once

#include "idle/deadline_waker.h"
#include "idle/idle_host.h"
#include "idle/wake_lead.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

namespace vexil::app {

// Calls the idle handler whenever the event queue has run empty, and between calls waits for
// the next event or for the moment a handler asked to be woken at. Lives as a child of the
// QApplication, so it goes away with it (tests make several). Also tells the application when a
// window is minimised or restored, from the same look at every event.
class IdleDriver : public QObject {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    IdleDriver(IdleHost& host, QObject* parent);

    // Calls the handler at once: an event came, a handler was set or a modal loop ended.
    void arm();
    QTimer* timer() { return &timer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pass();
    void sleepUntil(TimePoint due);
    void woken();

    IdleHost& host_;
    QTimer timer_;
    DeadlineWaker waker_;
    bool waiting_ = false;
    // The moment a handler asked to be called at. The waker rings the lead before it, and the
    // passes up to it only let the loop turn (handling events) without calling the handler.
    std::optional<TimePoint> due_;
    WakeLead lead_;
};

}  // namespace vexil::app
