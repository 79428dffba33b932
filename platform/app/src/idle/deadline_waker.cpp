#include "idle/deadline_waker.h"

#include <vexil/app/thread_latency.h>

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

namespace vexil::app {

// steady_clock is CLOCK_MONOTONIC here, so its readings are the timerfd's expiry times as they are.
static_assert(std::chrono::steady_clock::is_steady);

DeadlineWaker::DeadlineWaker(std::function<void()> fired, QObject* parent) : QObject(parent), fired_(std::move(fired))
{
    // A frame deadline wants its wake-up on time, so that less of the frame has to be spent
    // turning the loop before it and frames are not held up when the machine is busy.
    askForPromptWakeUps();
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { expired(); });
    } else {
        fallback_.setSingleShot(true);
        fallback_.setTimerType(Qt::PreciseTimer);
        connect(&fallback_, &QTimer::timeout, this, [this] { expired(); });
    }
}

DeadlineWaker::~DeadlineWaker()
{
    if (fd_ >= 0) {
        delete notifier_;
        ::close(fd_);
    }
}

void DeadlineWaker::arm(TimePoint deadline)
{
    armed_ = true;
    deadline_ = deadline;
    if (fd_ >= 0) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
        itimerspec when{};
        // An expiry of zero would disarm the timer; the clock's first nanosecond is long past anyway.
        when.it_value.tv_sec = time_t(ns / 1'000'000'000);
        when.it_value.tv_nsec = long(ns % 1'000'000'000);
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec <= 0)
            when.it_value.tv_nsec = 1;
        ::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &when, nullptr);
        return;
    }
    // Whole milliseconds, rounded down: early rather than late.
    const auto left = deadline - std::chrono::steady_clock::now();
    fallback_.start(std::max(std::chrono::milliseconds(0), std::chrono::floor<std::chrono::milliseconds>(left)));
}

void DeadlineWaker::disarm()
{
    if (!armed_)
        return;
    armed_ = false;
    if (fd_ >= 0) {
        const itimerspec off{};
        ::timerfd_settime(fd_, 0, &off, nullptr);
        // An expiry that came in meanwhile would otherwise keep the descriptor readable.
        std::uint64_t expirations = 0;
        while (::read(fd_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
        }
    } else {
        fallback_.stop();
    }
}

void DeadlineWaker::expired()
{
    if (fd_ >= 0) {
        std::uint64_t expirations = 0;
        while (::read(fd_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
        }
    }
    if (!armed_)
        return;
    armed_ = false;
    fired_();
}

bool DeadlineWaker::owns(const QObject* object) const
{
    return object == this || object == notifier_ || object == &fallback_;
}

}  // namespace vexil::app
