/*
 * Lays out a form's children again after a resize: capture() notes the tagged children's
 * rectangles and sides with the form's size, and apply(), which needs that record first, shifts or
 * stretches them by the difference.
 */
#include "anchors.h"

#include <QVariant>
#include <QWidget>

namespace vexil::viewer {

void Anchors::capture(QWidget* form)
{
    anchored_.clear();
    designedSize_ = form->size();
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant anchors = child->property("anchors");
        if (!anchors.isValid())
            continue;
        const QStringList sides = anchors.toString().split(u',', Qt::SkipEmptyParts);
        auto has = [&](const char* side) { return sides.contains(QLatin1String(side)); };
        anchored_.push_back({child, child->geometry(), has("akLeft"), has("akTop"), has("akRight"), has("akBottom")});
    }
}

void Anchors::apply(QSize clientSize) const
{
    const int dw = clientSize.width() - designedSize_.width();
    const int dh = clientSize.height() - designedSize_.height();
    for (const Anchored& a : anchored_) {
        // Starting from the captured rectangle keeps repeated resizes from adding up. Captured at
        // 400 wide and now 460, dw is 60: left and right together widen the child by 60, right
        // alone moves it by 60.
        QRect r = a.designed;
        if (a.right && a.left)
            r.setWidth(r.width() + dw);
        else if (a.right)
            r.moveLeft(r.left() + dw);
        if (a.bottom && a.top)
            r.setHeight(r.height() + dh);
        else if (a.bottom)
            r.moveTop(r.top() + dh);
        a.widget->setGeometry(r);
    }
}

}  // namespace vexil::viewer
