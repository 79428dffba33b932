#pragma once

// The render panel menu's functions for frames as artists lay them out: the grid's margin and
// spacing ("Grid…"), the grid guess, and the frames that the sheet's metadata names.

#include "frame_layout.h"
#include "grid_guess.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QAction;

namespace vexil::kit {
class TImageListItem;
}

namespace vexil::viewer {

class GridDialog;
class PanelMenu;
class TForm1;

class SheetFunctions : public QObject {
public:
    // `note` puts a text on the status line; `changed` follows every change of the layout.
    SheetFunctions(TForm1& form, std::function<void(const QString&)> note, std::function<void()> changed);

    // Adds "Grid…" to the menu.
    void addGridItem(PanelMenu& menu);
    QAction* gridAction() const { return gridItem_; }
    GridDialog* gridDialog() const { return gridDialog_; }

    FrameLayout& layout() { return layout_; }
    const FrameLayout& layout() const { return layout_; }

    // Tile size, margin, spacing and frame count from the sheet's pixels; the grid found, or
    // nothing (the status line says so).
    std::optional<TileGrid> guessGrid();
    // Sets the tile fields, margin and spacing.
    void applyGrid(int tileWidth, int tileHeight, int margin, int spacing);

    // A new sheet is on show: its grid starts without margin and spacing.
    void sheetShown();

private:
    void openGridDialog();
    void fieldsChanged();

    TForm1& form_;
    std::function<void(const QString&)> note_;
    std::function<void()> changed_;
    FrameLayout layout_;
    QAction* gridItem_ = nullptr;
    GridDialog* gridDialog_ = nullptr;
};

}  // namespace vexil::viewer
