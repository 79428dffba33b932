#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QSocketNotifier;

namespace vexil::app {

// Wakes the event loop at a moment on the monotonic clock: a timerfd with an absolute
// CLOCK_MONOTONIC expiry, watched by the loop like any other file descriptor, so the wake-up
// comes at the nanosecond asked for rather than at the next whole millisecond of a poll timeout.
// Where no timerfd can be made, a precise Qt timer rounded down to whole milliseconds stands in.
class DeadlineWaker : public QObject {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // `fired` runs on the loop's thread once per armed deadline that is reached.
    DeadlineWaker(std::function<void()> fired, QObject* parent);
    ~DeadlineWaker() override;

    // Replaces any earlier deadline. A moment already past fires on the next loop iteration.
    void arm(TimePoint deadline);
    void disarm();
    bool armed() const { return armed_; }
    TimePoint deadline() const { return deadline_; }

    // The objects whose events are the waker's own, not outside events.
    bool owns(const QObject* object) const;

private:
    void expired();

    std::function<void()> fired_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer fallback_;
    bool armed_ = false;
    TimePoint deadline_{};
};

}  // namespace vexil::app
