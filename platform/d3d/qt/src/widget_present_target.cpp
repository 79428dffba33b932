#include <vexil/d3d/widget_present_target.h>

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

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

void WidgetPresentTarget::show(std::shared_ptr<const Frame> frame, const RECT& changed)
{
    ++presents_;
    if (frame == frame_) {
        // The same frame, changed in place: only what changed is painted again (and sent to the
        // display).
        if (changed.right > changed.left && changed.bottom > changed.top)
            update(QRect(int(changed.left), int(changed.top), int(changed.right - changed.left),
                         int(changed.bottom - changed.top)));
        return;
    }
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

bool WidgetPresentTarget::minimised() const
{
    return window()->isMinimized();
}

std::uint32_t WidgetPresentTarget::backgroundColor() const
{
    return palette().color(backgroundRole()).rgb();
}

void WidgetPresentTarget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Pixel for pixel: the frame's own size at the top-left, whatever size the widget has now.
    const QRect frameArea(0, 0, image_.width(), image_.height());
    const QRegion background = QRegion(event->rect()).subtracted(frameArea);
    for (const QRect& part : background)
        painter.fillRect(part, QColor::fromRgb(backgroundColor()));
    if (!image_.isNull()) {
        const QRect shown = frameArea.intersected(event->rect());
        painter.drawImage(shown.topLeft(), image_, shown);
    }
}

}  // namespace vexil::d3d
