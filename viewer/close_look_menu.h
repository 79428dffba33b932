#pragma once

// The panel menu's items for looking closely: onion skin with its opacity, pixel grid and flips.

#include "close_look.h"

#include <QObject>

class QAction;

namespace vexil::viewer {

class PanelMenu;

class CloseLookMenu : public QObject {
public:
    // Adds the items to `menu`; they change `look`, which the window's drawing reads.
    CloseLookMenu(PanelMenu& menu, CloseLook& look);

    QAction* onionSkinAction() const { return onionSkin_; }
    QAction* onionNextAction() const { return onionNext_; }
    // The opacity item of `percent` (one of onionPercents).
    QAction* onionOpacityAction(int percent) const;
    QAction* pixelGridAction() const { return pixelGrid_; }
    QAction* flipHorizontalAction() const { return flipHorizontal_; }
    QAction* flipVerticalAction() const { return flipVertical_; }

private:
    CloseLook& look_;
    QAction* onionSkin_ = nullptr;
    QAction* onionNext_ = nullptr;
    QAction* opacity_[std::size(onionPercents)] = {};
    QAction* pixelGrid_ = nullptr;
    QAction* flipHorizontal_ = nullptr;
    QAction* flipVertical_ = nullptr;
};

}  // namespace vexil::viewer
