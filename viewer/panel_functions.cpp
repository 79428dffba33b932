#include "panel_functions.h"

#include "Form1.h"
#include "ui_Form1.h"

#include <QAction>
#include <QWheelEvent>

namespace vexil::viewer {

PanelFunctions::PanelFunctions(TForm1& form) : QObject(&form), form_(form), menu_(&form, form.ui().Panel1)
{
    zoomIn_ = menu_.add(QStringLiteral("Zoom In"), {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)}, [this] {
        if (zoom_.in())
            zoomChanged();
    });
    zoomOut_ = menu_.add(QStringLiteral("Zoom Out"), {QKeySequence(Qt::Key_Minus)}, [this] {
        if (zoom_.out())
            zoomChanged();
    });
    actualSize_ = menu_.add(QStringLiteral("Actual Size"), {QKeySequence(Qt::Key_0)}, [this] {
        zoom_.reset();
        zoomChanged();
    });
    zoomChanged();
    form.ui().Panel1->installEventFilter(this);
}

PanelFunctions::~PanelFunctions() = default;

void PanelFunctions::zoomChanged()
{
    zoomIn_->setEnabled(zoom_.factor() < Zoom::steps.back());
    zoomOut_->setEnabled(zoom_.factor() > 1);
}

void PanelFunctions::drawSheet(kit::TImageListItem& item, std::int32_t x, std::int32_t y, std::int32_t frameIndex)
{
    drawZoomed(item, form_.VexilScreen().Device(), x, y, frameIndex, zoom_.factor());
}

bool PanelFunctions::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // One notch (120) is one step; a fine-grained wheel adds up to notches.
            wheelRest_ += wheel->angleDelta().y();
            for (; wheelRest_ >= 120; wheelRest_ -= 120)
                zoomIn_->trigger();
            for (; wheelRest_ <= -120; wheelRest_ += 120)
                zoomOut_->trigger();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vexil::viewer
