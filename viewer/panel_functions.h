#pragma once

// The viewer's functions of the render panel's context menu, and the places where they join the
// window's own drawing and ticks. A user who never opens the menu sees the window unchanged.

#include "back_and_forth.h"
#include "close_look.h"
#include "context_menu.h"
#include "frame_memo.h"
#include "live_reload.h"
#include "sheet_functions.h"
#include "zoom.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class QAction;

namespace vexil::viewer {
struct StatusFacts;
class StatusLine;
class KeyRouting;
class CloseLookMenu;
}  // namespace vexil::viewer

namespace vexil::kit {
class TImageListItem;
}
namespace vexil::app {
class SaveFileDialog;
}

namespace vexil::viewer {

class TForm1;

class PanelFunctions : public QObject {
public:
    explicit PanelFunctions(TForm1& form);
    ~PanelFunctions() override;

    // DrawImage's steps: the backdrop over the cleared target (the checkerboard when chosen),
    // the sheet's tile at (x, y), magnified, and the status line once the frame is shown.
    void drawBackdrop();
    // DrawImage's first step: true when the panel already shows the frame this tick would draw,
    // which is then not drawn again.
    bool frameUnchanged(std::int32_t frameIndex);
    // The next tick draws its frame whatever it is drawn from.
    void redraw() { frameMemo_.forget(); }
    void drawSheet(kit::TImageListItem& item, std::int32_t x, std::int32_t y, std::int32_t frameIndex);
    void frameDrawn(std::int32_t frameIndex);
    // The status line's text for the state the window is in now.
    void refreshStatus();
    // A timer tick before the frame is drawn; false when the window's own tick is to run.
    bool tick(Playback& playback, std::int32_t frameCount);

    // The window shows a newly loaded sheet from `path`.
    void sheetShown(const std::string& path);

    Zoom& zoom() { return zoom_; }
    // Onion skin, pixel grid and flips, and their menu items.
    CloseLook& closeLook() { return closeLook_; }
    CloseLookMenu& closeLookMenu() { return *closeLookMenu_; }
    // Lets go of what the drawing holds of the device, before the screen goes.
    void releaseDeviceObjects();
    LiveReload& liveReload() { return liveReload_; }
    QAction* liveReloadAction() const { return liveReloadItem_; }
    QAction* checkerboardAction() const { return checkerboardItem_; }
    QAction* backAndForthAction() const { return backAndForthItem_; }
    QAction* guessGridAction() const { return guessGridItem_; }
    QAction* statusLineAction() const { return statusLineItem_; }
    QAction* exportAction() const { return exportItem_; }
    StatusLine& statusLine() { return *statusLine_; }
    // Grids, the grid guess and the sheet's metadata.
    SheetFunctions& sheetFunctions() { return *sheet_; }
    // The status line's last note: a reload's time or why it failed, a grid not found.
    const QString& note() const { return note_; }
    PanelMenu& menu() { return menu_; }
    QAction* zoomInAction() const { return zoomIn_; }
    QAction* zoomOutAction() const { return zoomOut_; }
    QAction* actualSizeAction() const { return actualSize_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StatusFacts statusFacts(std::int32_t frameIndex) const;
    void zoomChanged();
    // Every action, field and button of the window makes the next frame drawn anew.
    void watchInputs();
    // Loads the file on show again, keeping every setting; a file that cannot be read keeps the
    // picture on show and says why in the status line.
    void reload();
    void backAndForthEnded();
    void exportAnimation();

    TForm1& form_;
    PanelMenu menu_;
    Zoom zoom_;
    int wheelRest_ = 0;  // wheel turn below one notch, kept for the next event
    QAction* zoomIn_ = nullptr;
    QAction* zoomOut_ = nullptr;
    QAction* actualSize_ = nullptr;
    LiveReload liveReload_;
    QAction* liveReloadItem_ = nullptr;
    std::string path_;  // the sheet on show
    QString note_;
    QAction* checkerboardItem_ = nullptr;
    QAction* backAndForthItem_ = nullptr;
    QAction* guessGridItem_ = nullptr;
    QAction* statusLineItem_ = nullptr;
    QAction* exportItem_ = nullptr;
    std::string exportFolder_;  // where the last export went
    BackAndForth backAndForth_;
    StatusLine* statusLine_ = nullptr;
    KeyRouting* keyRouting_ = nullptr;
    CloseLook closeLook_;
    CloseLookMenu* closeLookMenu_ = nullptr;
    PixelGrid pixelGrid_;
    SheetFunctions* sheet_ = nullptr;
    FrameMemo frameMemo_;
    bool watchingInputs_ = false;
};

}  // namespace vexil::viewer
