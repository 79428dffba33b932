#pragma once

// The frame timer: raises OnTimer from the application's idle processing at a target rate,
// never faster than a maximum rate, with each frame's time clamped to one minimum-rate period.

#include <vexil/app/application.h>
#include <vexil/app/clock.h>
#include <vexil/app/component.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace vexil::kit {

class TVexilTimer : public app::TComponent {
public:
    // At run time: picks the clock (the performance counter, else the millisecond timer at 1 ms
    // resolution), sets the default rates and takes over the application's idle handler, saving
    // the one installed before to call it at the end of each enabled pass.
    TVexilTimer(QObject* owner, app::Clock& clock);
    // Leaves the application with no idle handler at all (the saved one is not put back).
    ~TVexilTimer() override;

    // Published properties. Setting the value a property already has does nothing.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    std::int32_t TargetFPS() const { return targetFPS_; }
    void SetTargetFPS(std::int32_t value);
    std::int32_t MinFPS() const { return minFPS_; }
    void SetMinFPS(std::int32_t value);
    std::int32_t MaxFPS() const { return maxFPS_; }
    void SetMaxFPS(std::int32_t value);
    std::int32_t FPSWarningFrames() const { return fpsWarningFrames_; }
    void SetFPSWarningFrames(std::int32_t value);
    const app::TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetOnTimer(app::TNotifyEvent handler) { onTimer_ = std::move(handler); }

    // What the last frame accounts for: FrameDelta in target periods (target mode) or seconds
    // (free-running mode), FrameSeconds in seconds.
    float FrameDelta() const { return frameDelta_; }
    float FrameSeconds() const { return frameSeconds_; }
    // Frames raised in the last completed one-second window.
    std::int32_t FPS() const { return fps_; }
    bool FPSWarning() const { return fpsWarning_; }

    // The clock and the scheduling state, read-only.
    bool HighResolution() const { return highResolution_; }
    std::int64_t Frequency() const { return frequency_; }
    std::int64_t LastFrameTime() const { return lastFrameTime_; }
    std::int64_t CurrentTime() const { return currentTime_; }
    std::int64_t WindowStart() const { return windowStart_; }
    std::int32_t FrameCount() const { return frameCount_; }
    std::int32_t SlowPassCount() const { return slowPassCount_; }
    std::int32_t TargetTicks() const { return targetTicks_; }
    std::int32_t MinTicks() const { return minTicks_; }
    std::int32_t MaxTicks() const { return maxTicks_; }

    // One idle pass; installed as the application's idle handler. Allocates nothing.
    // Unless a handler is chained in SavedOnIdle, a pass also tells the application when the
    // next frame is due (one clock tick early: a reading of that tick may already show it), so
    // that the loop sleeps until then instead of calling again at once. With a minimum-rate
    // period that holds every frame back it leaves `done` true: no frame comes until a setting
    // changes.
    void AppIdle(void* sender, bool& done);

private:
    std::int64_t readClock();
    std::int32_t periodOf(std::int32_t rate) const;
    // A rate property: a positive rate also sets its period, except while designing.
    void setRate(std::int32_t value, std::int32_t& rate, std::int32_t& ticks);
    // Ticks from CurrentTime until a pass would raise the next frame: 0 when one would at once
    // (free-running and uncapped), -1 when none ever will (the minimum-rate clamp holds it back).
    std::int64_t ticksToNextFrame() const;
    std::chrono::nanoseconds durationOf(std::int64_t ticks) const;

    app::Clock& clock_;
    // The handler that was installed before this timer; called at the end of enabled passes.
    app::IdleHandler savedOnIdle_;
    bool highResolution_ = false;
    std::int64_t frequency_ = 0;
    std::int64_t lastFrameTime_ = 0;
    std::int64_t currentTime_ = 0;
    float frameDelta_ = 0;
    float frameSeconds_ = 0;
    std::int64_t windowStart_ = 0;
    std::int32_t fps_ = 0;
    std::int32_t frameCount_ = 0;
    bool fpsWarning_ = false;
    std::int32_t slowPassCount_ = 0;
    std::int32_t fpsWarningFrames_ = 0;
    bool enabled_ = false;
    std::int32_t targetFPS_ = 0;
    std::int32_t minFPS_ = 0;
    std::int32_t maxFPS_ = 0;
    std::int32_t targetTicks_ = 0;
    std::int32_t minTicks_ = 0;
    std::int32_t maxTicks_ = 0;
    app::TNotifyEvent onTimer_;

    // The millisecond count wraps after about 49.7 days; readings are carried on past the wrap.
    std::uint32_t lastMilliseconds_ = 0;
    std::int64_t millisecondWraps_ = 0;

    // Expires with the timer, so that a handler another timer saved from this one turns into a
    // no-op instead of calling a destroyed timer.
    std::shared_ptr<TVexilTimer*> alive_;
};

}  // namespace vexil::kit
