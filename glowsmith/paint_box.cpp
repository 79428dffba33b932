/*
 * Hands each paint event to the owner's handler, lending it a painter for that one call.
 */
#include "paint_box.h"

#include <QPainter>

namespace vexil::glowsmith {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

void PaintBox::paintEvent(QPaintEvent*)
{
    if (!OnPaint)
        return;
    QPainter painter(this);
    canvas_ = &painter;
    // Clears the pointer even when the handler throws, and before the painter itself is destroyed.
    struct Reset {
        QPainter*& canvas;
        ~Reset() { canvas = nullptr; }
    } reset{canvas_};
    OnPaint(this);
}

}  // namespace vexil::glowsmith
