#pragma once

// Animated GIF: one palette for the whole animation, index 0 for transparent pixels, looping
// forever. A sheet of at most 255 colours keeps them exactly; more are quantised once over all
// frames together, so that a colour does not change from frame to frame.

#include "animation_frames.h"

namespace vexil::viewer {

EncodedAnimation encodeGif(const AnimationFrames& animation, const ExportProgress& progress);

}  // namespace vexil::viewer
