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
    std::uint32_t backgroundColour() const override;
    bool minimised() const override;

protected:
    void showFrame(const Frame* frame) override;
    void showChange(const RECT& area) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;  // shares the pixels of the frame on show
    Qt::WindowStates statesBeforeFullScreen_;
};

}  // namespace vexil::d3d
