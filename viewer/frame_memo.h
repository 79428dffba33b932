#pragma once

// What the last drawn frame was drawn from. A tick whose frame would be drawn from the same things
// draws nothing: the panel still shows that frame, so a paused or zoomed tile costs no drawing, no
// present and nothing sent to the display. Whatever a frame is drawn from belongs in FrameInputs;
// anything else that may change the picture calls FrameMemo::forget.

#include "close_look.h"

#include <vexil/d3d/com_ptr.h>
#include <vexil/d3d/device.h>

#include <QRgb>

#include <cstddef>
#include <cstdint>

namespace vexil::viewer {

struct FrameInputs {
    IDirect3DDevice8* device = nullptr;
    IDirect3DTexture8* texture = nullptr;  // the sheet's, nullptr without one
    int screenWidth = 0, screenHeight = 0;
    QRgb background = 0;
    bool checkerboard = false;
    int tileWidth = 0, tileHeight = 0;
    std::int32_t frameIndex = 0, frameCount = 0, x = 0, y = 0;
    int zoom = 1;
    CloseLook look;
    // Where the frames lie on the sheet: margin and spacing of the grid, or the metadata's frames.
    int margin = 0, spacing = 0;
    const void* sheetFrames = nullptr;
    std::size_t sheetFrameCount = 0;

    bool operator==(const FrameInputs&) const = default;
};

class FrameMemo {
public:
    // True when the frame on show was drawn from `inputs`; otherwise remembers them for the frame
    // about to be drawn. A frame that is not shown (a minimised window drops it) is not remembered.
    bool unchanged(const FrameInputs& inputs, bool shown);
    // The next frame is drawn whatever its inputs.
    void forget();

private:
    bool known_ = false;
    FrameInputs last_;
    // Held so that no other texture can take its address while the memo names it.
    d3d::ComPtr<IDirect3DTexture8> texture_;
};

}  // namespace vexil::viewer
