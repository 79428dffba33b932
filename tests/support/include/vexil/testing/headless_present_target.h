#pragma once

#include <vexil/d3d/present_target.h>

#include <cstdint>
#include <memory>

namespace vexil::testing {

// Keeps the last presented frame, for suites and benchmarks that draw without a display.
class HeadlessPresentTarget final : public d3d::PresentTarget {
public:
    explicit HeadlessPresentTarget(d3d::ClientSize size, POINT origin = {0, 0}) : size_(size), origin_(origin) {}

    d3d::ClientSize clientSize() const override { return size_; }
    POINT clientOrigin() const override { return origin_; }
    void setFullScreen(bool fullScreen) override { fullScreen_ = fullScreen; }
    std::uint32_t backgroundColour() const override { return background_; }
    bool minimised() const override { return minimised_; }
    void show(std::shared_ptr<const d3d::Frame> frame, const RECT& changed) override;

    void setMinimised(bool minimised) { minimised_ = minimised; }
    void setBackgroundColour(std::uint32_t colour) { background_ = colour; }
    void resize(d3d::ClientSize size) { size_ = size; }
    void move(POINT origin) { origin_ = origin; }
    bool fullScreen() const { return fullScreen_; }
    // The frame shown now, or nullptr before the first present.
    std::shared_ptr<const d3d::Frame> lastFrame() const { return shown_; }
    int presentCount() const { return presents_; }
    // What the last present changed on screen: the whole frame for a new one.
    RECT lastChange() const { return lastChange_; }

private:
    d3d::ClientSize size_;
    POINT origin_;
    std::uint32_t background_ = 0xFF000000u;
    bool fullScreen_ = false;
    bool minimised_ = false;
    std::shared_ptr<const d3d::Frame> shown_;
    int presents_ = 0;
    RECT lastChange_{};
};

}  // namespace vexil::testing
