#pragma once

// Animated WebP, lossless: every colour and every alpha value kept, looping forever.

#include "animation_frames.h"

namespace vexil::viewer {

EncodedAnimation encodeWebp(const AnimationFrames& animation, const ExportProgress& progress);

}  // namespace vexil::viewer
