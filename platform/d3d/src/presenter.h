#pragma once

// The present path: which windows are on the desktop, the frame each one shows, how a back buffer
// becomes the next frame of a window, and the desktop's picture of them all.

#include "pixel_buffer.h"

#include <vexil/d3d/present_target.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vexil::d3d {

class Presenter {
public:
    // The one presenter of the process: the desktop every window is part of.
    static Presenter& desktop();

    // A window is on the desktop from its creation to its destruction, later windows on top.
    void open(PresentTarget* window);
    void close(PresentTarget* window);
    [[nodiscard]] bool isOpen(const PresentTarget* window) const;
    [[nodiscard]] std::vector<PresentTarget*> windows() const;

    // Shows a copy of the buffer, as opaque pixels, in the window. Nothing of a minimised window is
    // on screen: the present is dropped and the next one after the restore shows. Reason for a
    // failure: D3DERR_INVALIDCALL for a window that is not on the desktop.
    [[nodiscard]] HRESULT present(PixelBuffer& backBuffer, HWND window);

    // Paints the desktop into an A8R8G8B8 buffer: opaque black, then every window that has shown a
    // frame, later windows on top: its client area in its background colour, the frame unscaled at
    // the client origin and clipped to the client area.
    void compose(PixelBuffer& desktop) const;

private:
    struct Window {
        PresentTarget* target = nullptr;
        std::shared_ptr<Frame> shown;  // held by the target too while it shows it
        std::shared_ptr<Frame> spare;  // the frame shown before, filled again once no one holds it
        std::uint64_t version = 0;     // names the picture on show; 0 before the first present
        std::uint64_t source = 0;      // PixelBuffer::id() of the buffer it was presented from
    };

    Window* find(const PresentTarget* target);
    const Window* find(const PresentTarget* target) const;
    void forgetSource(const Window& window);

    mutable std::mutex mutex_;
    std::vector<Window> windows_;
    // For each buffer whose last present is still on show: the version it was presented as.
    std::unordered_map<std::uint64_t, std::uint64_t> presentedAs_;
    std::uint64_t lastVersion_ = 0;
};

}  // namespace vexil::d3d
