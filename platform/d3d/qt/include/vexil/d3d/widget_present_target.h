#pragma once

// A Qt widget as a device's window: it paints the last presented frame over its whole area.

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
    void present(std::shared_ptr<const Frame> frame) override;
    std::shared_ptr<const Frame> lastFrame() const override { return frame_; }
    void setFullScreen(bool fullScreen) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<const Frame> frame_;
    QImage image_;  // shares frame_'s pixels
    Qt::WindowStates statesBeforeFullScreen_;
};

}  // namespace vexil::d3d
