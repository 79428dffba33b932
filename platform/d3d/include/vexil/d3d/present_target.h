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
    // The colour (0xFFRRGGBB) of the client area where no frame lies.
    virtual std::uint32_t backgroundColour() const { return 0xFF000000u; }
    // A minimised window shows nothing: presents to it are dropped until it is restored.
    virtual bool minimised() const { return false; }
    // A full-screen device puts its focus window into full-screen state and takes it out again.
    virtual void setFullScreen(bool fullScreen) = 0;

    // Shows the frame at its own size at the client area's top-left, never scaled; the part of
    // the client area that it does not cover shows the window's background.
    void present(std::shared_ptr<const Frame> frame);
    // The frame shown now, or nullptr before the first present.
    std::shared_ptr<const Frame> lastFrame() const { return shown_; }

    // Live targets in the order they were created (later ones lie on top).
    static std::vector<PresentTarget*> liveTargets();
    static bool isLive(const PresentTarget* target);

    // A frame of the given size to fill and present next. The one presented two frames ago is
    // filled again once no one holds it any more, so playing costs no allocation and no page
    // faults a frame; a frame someone still holds (a screenshot, a test) is never touched.
    std::shared_ptr<Frame> frameToFill(int width, int height);
    // Shows `frame`, made by frameToFill, and keeps it for a later frameToFill.
    void presentFilled(std::shared_ptr<Frame> frame);
    // The frame on show, to be changed in place where the next picture differs: only a frame
    // that presentFilled showed, of this size, that no one else holds. nullptr otherwise.
    Frame* frameToChange(int width, int height);
    // Shows the changes made within `area` of the frame on show; an empty area: none.
    void presentChanged(const RECT& area);
    // Names the picture on show: it changes with every present, and no two pictures of any
    // windows share it. 0 before the first present.
    std::uint64_t shownVersion() const { return version_; }

protected:
    PresentTarget();

    // A new frame is on show (nullptr: none).
    virtual void showFrame(const Frame* frame) = 0;
    // The frame on show changed within `area` (empty: nothing changed).
    virtual void showChange(const RECT& area) = 0;

private:
    std::shared_ptr<const Frame> shown_;
    std::shared_ptr<Frame> filled_;  // shown_ itself when it came from frameToFill
    std::shared_ptr<Frame> previous_;
    std::uint64_t version_ = 0;
};

// Keeps the last presented frame; for tests and programs without a display.
class HeadlessPresentTarget final : public PresentTarget {
public:
    explicit HeadlessPresentTarget(ClientSize size, POINT origin = {0, 0}) : size_(size), origin_(origin) {}

    ClientSize clientSize() const override { return size_; }
    POINT clientOrigin() const override { return origin_; }
    void setFullScreen(bool fullScreen) override { fullScreen_ = fullScreen; }
    std::uint32_t backgroundColour() const override { return background_; }
    bool minimised() const override { return minimised_; }

    void setMinimised(bool minimised) { minimised_ = minimised; }
    void setBackgroundColour(std::uint32_t colour) { background_ = colour; }
    void resize(ClientSize size) { size_ = size; }
    void move(POINT origin) { origin_ = origin; }
    bool fullScreen() const { return fullScreen_; }
    int presentCount() const { return presents_; }
    // What the last present changed on screen: the whole frame for a new one.
    RECT lastChange() const { return lastChange_; }

protected:
    void showFrame(const Frame* frame) override;
    void showChange(const RECT& area) override;

private:
    ClientSize size_;
    POINT origin_;
    std::uint32_t background_ = 0xFF000000u;
    bool fullScreen_ = false;
    bool minimised_ = false;
    int presents_ = 0;
    RECT lastChange_{};
};

}  // namespace vexil::d3d

// The two window calls the kit makes. Both fail (return FALSE) for a window that does not exist.
BOOL GetClientRect(HWND hWnd, RECT* lpRect);
BOOL ClientToScreen(HWND hWnd, POINT* lpPoint);
