#pragma once

// "Export animation…": the frames 0 to n - 1 at the window's rate, tile size, zoom and colour
// key, as an animated GIF or a lossless animated WebP, chosen by the save dialog's filter (its
// extension). Written through the atomic writer, so a failure leaves an existing file as it was.

#include "animation_frames.h"

#include <string>

class QWidget;

namespace vexil::app {
class SaveFileDialog;
}

namespace vexil::viewer {

enum class AnimationFormat { gif, webp };

// ".webp" (any case) is WebP; every other name is a GIF.
AnimationFormat formatOf(const std::string& fileName);

constexpr char exportFilter[] = "Animated GIF (*.gif)|*.gif|Animated WebP (*.webp)|*.webp";

// Encodes and writes in `format`; `progress` may cancel. The reason it failed ("cancelled" left
// empty with `cancelled` set), or nothing when the file was written.
struct WriteOutcome {
    bool cancelled = false;
    std::string error;      // with the file's name
    int droppedFrames = 0;  // left out for the GIF's timing
    [[nodiscard]] bool written() const { return !cancelled && error.empty(); }
};
WriteOutcome writeAnimation(const AnimationFrames& animation, const std::string& fileName, AnimationFormat format,
                            const ExportProgress& progress);

// What an export that left frames out says: how many, and why.
std::string droppedFramesText(const std::string& fileName, int dropped, int total);

// writeAnimation with a progress dialog with Cancel on `owner` for long exports. Errors go to the
// application's error box. Returns true when the file was written.
bool exportAnimation(const AnimationFrames& animation, const std::string& fileName, AnimationFormat format,
                     QWidget* owner);

}  // namespace vexil::viewer
