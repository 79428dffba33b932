#include <vexil/kit/VexilTimer.h>

#include <algorithm>

namespace vexil::kit {

TVexilTimer::TVexilTimer(QObject* owner, app::Clock& clock)
    : TComponent(owner), clock_(clock), alive_(std::make_shared<TVexilTimer*>(this))
{
    if (!designing()) {
        highResolution_ = clock_.QueryPerformanceFrequency(&frequency_);
        if (!highResolution_) {
            clock_.timeBeginPeriod(1);
            frequency_ = 1000;
        }
    }
    SetMinFPS(10);
    SetMaxFPS(120);
    SetFPSWarningFrames(10);
    if (!designing()) {
        app::Application& application = app::Application::instance();
        savedOnIdle_ = application.onIdle();
        application.setOnIdle([alive = std::weak_ptr<TVexilTimer*>(alive_)](void* sender, bool& done) {
            if (std::shared_ptr<TVexilTimer*> timer = alive.lock())
                (*timer)->AppIdle(sender, done);
        });
    }
}

TVexilTimer::~TVexilTimer()
{
    if (!designing() && !highResolution_)
        clock_.timeEndPeriod(1);
    app::Application::instance().setOnIdle(nullptr);
}

std::int32_t TVexilTimer::periodOf(std::int32_t rate) const
{
    return static_cast<std::int32_t>(frequency_ / rate);
}

void TVexilTimer::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    if (value && !designing()) {
        lastFrameTime_ = readClock();
        windowStart_ = lastFrameTime_;
        frameCount_ = 0;
        fps_ = 0;
    }
}

void TVexilTimer::setRate(std::int32_t value, std::int32_t& rate, std::int32_t& ticks)
{
    if (value == rate)
        return;
    rate = value;
    if (!designing() && value > 0)
        ticks = periodOf(value);
}

void TVexilTimer::SetTargetFPS(std::int32_t value)
{
    setRate(value, targetFPS_, targetTicks_);
}

void TVexilTimer::SetMinFPS(std::int32_t value)
{
    setRate(value, minFPS_, minTicks_);
}

void TVexilTimer::SetMaxFPS(std::int32_t value)
{
    setRate(value, maxFPS_, maxTicks_);
}

void TVexilTimer::SetFPSWarningFrames(std::int32_t value)
{
    if (value == fpsWarningFrames_)
        return;
    fpsWarningFrames_ = value;
    slowPassCount_ = 0;
    fpsWarning_ = false;
}

std::int64_t TVexilTimer::readClock()
{
    if (highResolution_) {
        std::int64_t count = 0;
        clock_.QueryPerformanceCounter(&count);
        return count;
    }
    const std::uint32_t milliseconds = clock_.timeGetTime();
    if (milliseconds < lastMilliseconds_)
        ++millisecondWraps_;
    lastMilliseconds_ = milliseconds;
    return (millisecondWraps_ << 32) | milliseconds;
}

void TVexilTimer::AppIdle(void* sender, bool& done)
{
    if (!enabled_)
        return;
    // Keeps the message loop calling without waiting for messages.
    done = false;

    currentTime_ = readClock();
    if (currentTime_ - windowStart_ >= frequency_) {
        fps_ = frameCount_;
        frameCount_ = 0;
        windowStart_ = currentTime_;
    }

    std::int64_t elapsed = currentTime_ - lastFrameTime_;
    // After a stall a frame accounts for one minimum-rate period at most.
    if (minFPS_ > 0 && elapsed > std::int64_t(minTicks_)) {
        elapsed = minTicks_;
        ++slowPassCount_;
        if (slowPassCount_ >= fpsWarningFrames_) {
            fpsWarning_ = true;
            // Stays one below the threshold, so the next slow pass raises the warning anew.
            --slowPassCount_;
        }
    } else {
        fpsWarning_ = false;
        slowPassCount_ = 0;
    }

    bool frameDue = !(maxFPS_ != 0 && std::int64_t(maxTicks_) > elapsed);
    if (frameDue) {
        if (targetFPS_ > 0) {
            frameDue = !(std::int64_t(targetTicks_) > elapsed);
            if (frameDue) {
                frameDelta_ = static_cast<float>(double(elapsed) / double(targetTicks_));
                frameSeconds_ = static_cast<float>(double(elapsed) / double(frequency_));
            }
        } else {
            frameDelta_ = static_cast<float>(double(elapsed) / double(frequency_));
            frameSeconds_ = frameDelta_;
        }
    }

    if (frameDue) {
        // A failure of the handler leaves the pass here: the frame is neither recorded nor
        // counted, and the saved handler is not called.
        if (onTimer_)
            onTimer_(this);
        lastFrameTime_ = currentTime_;
        ++frameCount_;
    }

    if (savedOnIdle_) {
        savedOnIdle_(sender, done);
        return;
    }
    // Nothing else needs the idle calls: instead of being called again at once, the timer asks
    // for the pass at which its next frame is due, and the thread sleeps until then (or until
    // an event comes, which brings a pass as before).
    const std::int64_t wait = ticksToNextFrame();
    if (wait > 0)
        clock_.wakeIdleAfter(durationOf(wait - 1));
    else if (wait < 0)
        done = true;  // no frame until a setting changes, and settings change in event handlers
}

std::int64_t TVexilTimer::ticksToNextFrame() const
{
    // The elapsed time a frame needs: the longer of the cap's and the target's periods.
    std::int64_t needed = 0;
    if (maxFPS_ != 0)
        needed = maxTicks_;
    if (targetFPS_ > 0)
        needed = std::max(needed, std::int64_t(targetTicks_));
    if (needed <= 0)
        return 0;
    // Clamped to a shorter minimum-rate period, the elapsed time never gets there.
    if (minFPS_ > 0 && std::int64_t(minTicks_) < needed)
        return -1;
    return std::max<std::int64_t>(0, lastFrameTime_ + needed - currentTime_);
}

std::chrono::nanoseconds TVexilTimer::durationOf(std::int64_t ticks) const
{
    // Rounded down, so that the wake-up never comes after the clock has reached the frame.
    constexpr std::int64_t perSecond = 1'000'000'000;
    return std::chrono::nanoseconds(ticks / frequency_ * perSecond + ticks % frequency_ * perSecond / frequency_);
}

}  // namespace vexil::kit
