#pragma once

// The viewer's functions of the render panel's context menu, and the places where they join the
// window's own drawing and ticks. A user who never opens the menu sees the window unchanged.

#include "context_menu.h"
#include "zoom.h"

#include <QObject>

#include <cstdint>

class QAction;

namespace vexil::kit {
class TImageListItem;
}

namespace vexil::viewer {

class TForm1;

class PanelFunctions : public QObject {
public:
    explicit PanelFunctions(TForm1& form);
    ~PanelFunctions() override;

    // DrawImage's steps: the sheet's tile at (x, y), magnified.
    void drawSheet(kit::TImageListItem& item, std::int32_t x, std::int32_t y, std::int32_t frameIndex);

    Zoom& zoom() { return zoom_; }
    PanelMenu& menu() { return menu_; }
    QAction* zoomInAction() const { return zoomIn_; }
    QAction* zoomOutAction() const { return zoomOut_; }
    QAction* actualSizeAction() const { return actualSize_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void zoomChanged();

    TForm1& form_;
    PanelMenu menu_;
    Zoom zoom_;
    int wheelRest_ = 0;  // wheel turn below one notch, kept for the next event
    QAction* zoomIn_ = nullptr;
    QAction* zoomOut_ = nullptr;
    QAction* actualSize_ = nullptr;
};

}  // namespace vexil::viewer
