#pragma once

// A Qt widget as a device's window: it paints the last presented frame at its own size at the
// top-left and the rest of its area in its background colour. A frame is never scaled: after a
// resize the old frame stays as it was until the next one arrives.

#include <vexil/d3d/present_target.h>

#include <QImage>
#include <QWidget>

namespace vexil::d3d {

class WidgetPresentTarget : public QWidget, public PresentTarget {
public:
    explicit WidgetPresentTarget(QWidget* parent = nullptr);
    ~WidgetPresentTarget() override;

    ClientSize clientSize() const override;
    POINT clientOrigin() const override;
    void setFullScreen(bool fullScreen) override;
    std::uint32_t backgroundColor() const override;
    bool minimised() const override;
    void show(std::shared_ptr<const Frame> frame, const RECT& changed) override;
    using QWidget::show;

    // The frame shown now, or nullptr before the first present.
    std::shared_ptr<const Frame> lastFrame() const { return frame_; }
    // How many presents reached the widget so far.
    std::uint64_t presents() const { return presents_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const Frame> frame_;
    QImage image_;  // shares the pixels of frame_
    Qt::WindowStates statesBeforeFullScreen_;
    std::uint64_t presents_ = 0;
};

}  // namespace vexil::d3d
