#include <vexil/d3d/widget_present_target.h>

#include <QPaintEvent>
#include <QPainter>

namespace vexil::d3d {

WidgetPresentTarget::WidgetPresentTarget(QWidget* parent) : QWidget(parent)
{
    // Every pixel is painted by us: no background fill before each frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

WidgetPresentTarget::~WidgetPresentTarget() = default;

ClientSize WidgetPresentTarget::clientSize() const
{
    return {width(), height()};
}

POINT WidgetPresentTarget::clientOrigin() const
{
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    return {origin.x(), origin.y()};
}

void WidgetPresentTarget::present(std::shared_ptr<const Frame> frame)
{
    frame_ = std::move(frame);
    if (frame_ && frame_->width > 0 && frame_->height > 0)
        image_ = QImage(reinterpret_cast<const uchar*>(frame_->pixels.data()), frame_->width, frame_->height,
                        frame_->width * 4, QImage::Format_RGB32);
    else
        image_ = QImage();
    update();
}

void WidgetPresentTarget::setFullScreen(bool fullScreen)
{
    QWidget* top = window();
    if (fullScreen) {
        statesBeforeFullScreen_ = top->windowState();
        top->showFullScreen();
    } else if (top->isFullScreen()) {
        top->setWindowState(statesBeforeFullScreen_ & ~Qt::WindowFullScreen);
    }
}

void WidgetPresentTarget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (image_.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    // A frame of another size is stretched over the client area, as a window shows a back buffer.
    painter.drawImage(rect(), image_);
}

}  // namespace vexil::d3d
