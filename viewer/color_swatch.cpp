#include "color_swatch.h"

#include <QMouseEvent>
#include <QPainter>

namespace vexil::viewer {

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setColor(Qt::black);
}

void ColorSwatch::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent* event)
{
    // The raised frame in the palette's shades, then a line in its text colour around the colour,
    // so that a swatch as dark (or as light) as the window still shows where it is.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect inside = contentsRect();
    painter.fillRect(inside, palette().color(QPalette::WindowText));
    painter.fillRect(inside.adjusted(1, 1, -1, -1), color_);
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // The release must fall inside the panel, so dragging off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick)
        OnClick(this);
}

}  // namespace vexil::viewer
