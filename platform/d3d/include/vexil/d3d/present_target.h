#pragma once

// A "window" as the device sees it: a client area of some size at some place on the desktop,
// and a place where a presented frame goes. Every live target is part of the desktop, so the
// device's front-buffer copy can show all of them at their places.

#include <vexil/bitmap/large_buffer.h>
#include <vexil/bitmap/pixel.h>
#include <vexil/d3d/types.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vexil::d3d {

// A presented frame: 0xFFRRGGBB pixels, rows top-down, no padding. A big frame's memory comes in
// huge pages, and a resize leaves the new pixels unset: a new window's first frame is mostly the
// first touch of that memory.
using FramePixels = std::vector<std::uint32_t, bitmap::LargeAllocator<std::uint32_t>>;

struct Frame {
    int width = 0;
    int height = 0;
    FramePixels pixels;
};

struct ClientSize {
    int width = 0;
    int height = 0;
};

class PresentTarget {
public:
    PresentTarget(const PresentTarget&) = delete;
    PresentTarget& operator=(const PresentTarget&) = delete;
    virtual ~PresentTarget();

    virtual ClientSize clientSize() const = 0;
    // Where the client area's top-left pixel is on the desktop.
    virtual POINT clientOrigin() const = 0;
    // The colour (0xFFRRGGBB) of the client area where no frame lies.
    virtual std::uint32_t backgroundColor() const { return bitmap::opaqueAlpha; }
    // A minimised window shows nothing: presents to it are dropped until it is restored.
    virtual bool minimised() const { return false; }
    // A full-screen device puts its focus window into full-screen state and takes it out again.
    virtual void setFullScreen(bool fullScreen) = 0;

    // Shows `frame` at its own size at the client area's top-left, never scaled; the part of the
    // client area that it does not cover shows the window's background. `changed` is the part
    // that differs from what the window showed before: the whole frame for a new one, empty for
    // the same picture again. A target keeps at most one reference to the frame, until the next
    // show: the presenter changes a frame on show in place only while no one else holds it.
    virtual void show(std::shared_ptr<const Frame> frame, const RECT& changed) = 0;

    // Live targets in the order they were created (later ones lie on top).
    static std::vector<PresentTarget*> liveTargets();
    static bool isLive(const PresentTarget* target);

protected:
    PresentTarget();
};

}  // namespace vexil::d3d

// The two window calls the kit makes. Both fail (return FALSE) for a window that does not exist.
BOOL GetClientRect(HWND hWnd, RECT* lpRect);
BOOL ClientToScreen(HWND hWnd, POINT* lpPoint);
