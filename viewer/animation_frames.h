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
    // How long each frame stays, in milliseconds, where the sheet says so; empty: the rate.
    std::vector<int> durationsMs;
    bool playOnce = false;  // else the animation loops forever
};

// Frames 0, 1, ..., n-1 followed by n-2, ..., 1, as back-and-forth play shows them.
void playBackAndForth(AnimationFrames& animation);

// Frames 0 to frameCount - 1 of the item's texture (the colour key already applied) where `layout`
// puts them, each texel a zoom x zoom square; what lies beyond the texture is transparent. Empty
// when the item has no texture or the frames would be unreasonably large.
AnimationFrames collectFrames(kit::TImageListItem& item, const FrameLayout& layout, int frameCount, int zoom, int rate);

// A sheet's pixels (A8R8G8B8, the colour key applied), `stride` pixels from row to row.
struct SheetView {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    std::int64_t stride = 0;
};
// The same from pixels in memory, with tiles of tileWidth x tileHeight.
AnimationFrames collectFrames(const SheetView& sheet, const FrameLayout& layout, int tileWidth, int tileHeight,
                              int frameCount, int zoom, int rate);

// When each frame ends, in milliseconds from the start: from the durations, else the rate.
std::vector<double> frameEnds(const AnimationFrames& animation);

// How long each frame stays in whole units of 1 / `unitsPerSecond` such that every frame ends
// where its true end rounds to (no drift).
std::vector<int> roundedDelays(const std::vector<double>& endsMs, int unitsPerSecond);

// A GIF counts centiseconds, and players raise a delay under 2 to 10: the frames kept (indexes)
// and their delays, each at least 2, every kept frame ending within half a centisecond of its true
// time. Frames too short for that are left out evenly (above 50 frames a second).
struct GifTiming {
    std::vector<int> frames;
    std::vector<int> delays;  // centiseconds
};
GifTiming gifTiming(const std::vector<double>& endsMs);

// Why encoding stopped, or the file's bytes.
struct EncodedAnimation {
    std::string bytes;
    int droppedFrames = 0;  // left out for the format's timing
    bool cancelled = false;
    std::string error;
};

// Called after every frame with the frames done so far; false cancels.
using ExportProgress = std::function<bool(int done, int total)>;

}  // namespace vexil::viewer
