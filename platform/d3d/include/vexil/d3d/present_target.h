#pragma once

// A "window" as the device sees it: a client area of some size at some place on the desktop,
// and a place where a presented frame goes. Every live target is part of the desktop, so the
// device's front-buffer copy can show all of them at their places.

#include <vexil/d3d/types.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vexil::d3d {

// A presented frame: 0xFFRRGGBB pixels, rows top-down, no padding.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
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
    // Shows the frame at its own size at the client area's top-left, never scaled; the part of
    // the client area that it does not cover shows the window's background.
    virtual void present(std::shared_ptr<const Frame> frame) = 0;
    // The colour (0xFFRRGGBB) of the client area where no frame lies.
    virtual std::uint32_t backgroundColour() const { return 0xFF000000u; }
    // The frame shown now, or nullptr before the first present.
    virtual std::shared_ptr<const Frame> lastFrame() const = 0;
    // A full-screen device puts its focus window into full-screen state and takes it out again.
    virtual void setFullScreen(bool fullScreen) = 0;

    // Live targets in the order they were created (later ones lie on top).
    static std::vector<PresentTarget*> liveTargets();
    static bool isLive(const PresentTarget* target);

    // A frame of the given size to fill and present next. The one presented two frames ago is
    // filled again once no one holds it any more, so playing costs no allocation and no page
    // faults a frame; a frame someone still holds (a screenshot, a test) is never touched.
    std::shared_ptr<Frame> frameToFill(int width, int height);
    // Shows `frame`, made by frameToFill, and keeps it for a later frameToFill.
    void presentFilled(std::shared_ptr<Frame> frame);

protected:
    PresentTarget();

private:
    std::shared_ptr<Frame> shown_, previous_;
};

// Keeps the last presented frame; for tests and programs without a display.
class HeadlessPresentTarget final : public PresentTarget {
public:
    explicit HeadlessPresentTarget(ClientSize size, POINT origin = {0, 0}) : size_(size), origin_(origin) {}

    ClientSize clientSize() const override { return size_; }
    POINT clientOrigin() const override { return origin_; }
    void present(std::shared_ptr<const Frame> frame) override;
    std::shared_ptr<const Frame> lastFrame() const override { return frame_; }
    void setFullScreen(bool fullScreen) override { fullScreen_ = fullScreen; }
    std::uint32_t backgroundColour() const override { return background_; }

    void setBackgroundColour(std::uint32_t colour) { background_ = colour; }
    void resize(ClientSize size) { size_ = size; }
    void move(POINT origin) { origin_ = origin; }
    bool fullScreen() const { return fullScreen_; }
    int presentCount() const { return presents_; }

private:
    ClientSize size_;
    POINT origin_;
    std::shared_ptr<const Frame> frame_;
    std::uint32_t background_ = 0xFF000000u;
    bool fullScreen_ = false;
    int presents_ = 0;
};

}  // namespace vexil::d3d

// The two window calls the kit makes. Both fail (return FALSE) for a window that does not exist.
BOOL GetClientRect(HWND hWnd, RECT* lpRect);
BOOL ClientToScreen(HWND hWnd, POINT* lpPoint);
