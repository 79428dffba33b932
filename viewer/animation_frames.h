#pragma once

// The frames of an export: every tile of the sheet, magnified, as the viewer shows it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexil::kit {
class TImageListItem;
}

namespace vexil::viewer {

class FrameLayout;

struct AnimationFrames {
    int width = 0, height = 0;
    // A8R8G8B8, rows top-down; keyed and transparent pixels have alpha 0.
    std::vector<std::vector<std::uint32_t>> frames;
    int rate = 20;  // frames per second
};

// Frames 0 to frameCount - 1 of the item's texture (the colour key already applied) where `layout`
// puts them, each texel a zoom x zoom square; what lies beyond the texture is transparent. Empty
// when the item has no texture or the frames would be unreasonably large.
AnimationFrames collectFrames(kit::TImageListItem& item, const FrameLayout& layout, int frameCount, int zoom, int rate);

// How long frame `index` stays, in units of 1 / `unitsPerSecond`, such that the frames' sum
// follows the rate without drift.
int frameDelay(int index, int rate, int unitsPerSecond);

// Why encoding stopped, or the file's bytes.
struct EncodedAnimation {
    std::string bytes;
    bool cancelled = false;
    std::string error;
};

// Called after every frame with the frames done so far; false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

}  // namespace vexil::viewer
