#pragma once

#include <cstdint>

namespace vexil::viewer {

// The viewer's playback state and how the buttons and the timer ticks move it. The frame count
// is read from its field whenever it is needed, so it is passed in.
struct Playback {
    std::int32_t FrameIndex = 0;
    bool Playing = false;
    bool Started = false;

    // "Animation": from the first frame, advancing on every tick.
    void animation()
    {
        FrameIndex = 0;
        Playing = true;
    }
    void first() { FrameIndex = 0; }
    void previous()
    {
        if (FrameIndex > 0)
            --FrameIndex;
    }
    void next(std::int32_t frameCount)
    {
        if (FrameIndex < std::int64_t(frameCount) - 1)
            ++FrameIndex;
    }
    void last(std::int32_t frameCount) { FrameIndex = static_cast<std::int32_t>(std::int64_t(frameCount) - 1); }
    // "Loop animation" clicked.
    void loopClicked(bool checked)
    {
        if (checked)
            animation();
        else
            Playing = false;
    }
    // One timer tick, before the frame is drawn: advance, and stop or start over at the end.
    void tick(std::int32_t frameCount, bool loop)
    {
        if (!Playing)
            return;
        if (FrameIndex < std::int64_t(frameCount) - 1) {
            ++FrameIndex;
        } else {
            Playing = false;
            if (loop)
                animation();
        }
    }
    // A sheet was loaded.
    void loaded()
    {
        FrameIndex = 0;
        Playing = false;
    }
};

}  // namespace vexil::viewer
