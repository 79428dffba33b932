#pragma once

// Back-and-forth play: 0, 1, ..., n-1, n-2, ..., 1, 0, 1, ... one frame per tick until stopped.

#include "playback.h"

#include <algorithm>
#include <cstdint>

namespace vexil::viewer {

struct BackAndForth {
    bool on = false;
    int direction = 1;

    void start(Playback& playback)
    {
        on = true;
        direction = 1;
        playback.FrameIndex = 0;
        playback.Playing = true;
    }
    void stop(Playback& playback)
    {
        on = false;
        playback.Playing = false;
    }
    // One tick, before the frame is drawn, in place of Playback::tick while on. False when the
    // window stopped playing meanwhile: the mode ends and Playback::tick takes over.
    bool tick(Playback& playback, std::int32_t frameCount)
    {
        if (!on)
            return false;
        if (!playback.Playing) {
            on = false;
            return false;
        }
        const std::int32_t last = std::max<std::int32_t>(0, frameCount - 1);
        if (last == 0) {
            playback.FrameIndex = 0;
            return true;
        }
        // A frame count lowered below the frame turns back from the new last frame.
        std::int32_t frame = std::clamp(playback.FrameIndex, 0, last);
        if (frame == last)
            direction = -1;
        else if (frame == 0)
            direction = 1;
        playback.FrameIndex = frame + direction;
        return true;
    }
};

}  // namespace vexil::viewer
