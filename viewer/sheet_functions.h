#pragma once

// The render panel menu's functions for frames as artists lay them out: the grid's margin and
// spacing ("Grid…"), the grid guess, the frames, durations and tags that the sheet's metadata
// names, and a range of the grid ("Frames…").

#include "frame_layout.h"
#include "grid_guess.h"
#include "live_reload.h"
#include "sheet_metadata.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QAction;
class QActionGroup;
class QMenu;

namespace vexil::kit {
class TImageListItem;
}

namespace vexil::viewer {

class GridDialog;
class PanelMenu;
class TForm1;
struct Playback;

class SheetFunctions : public QObject {
public:
    // `note` puts a text on the status line; `changed` follows every change of the layout.
    SheetFunctions(TForm1& form, std::function<void(const QString&)> note, std::function<void()> changed);

    // Adds "Grid…", "Frames…", "Tag" and "Use the sheet's frame durations" to the menu.
    void addGridItem(PanelMenu& menu);
    QAction* gridAction() const { return gridItem_; }
    QAction* framesAction() const { return framesItem_; }
    QAction* durationsAction() const { return durationsItem_; }
    QMenu* tagMenu() const { return tagMenu_; }
    GridDialog* gridDialog() const { return gridDialog_; }

    FrameLayout& layout() { return layout_; }
    const FrameLayout& layout() const { return layout_; }
    const std::optional<SheetMetadata>& metadata() const { return metadata_; }

    // Tile size, margin, spacing and frame count from the sheet's pixels; the grid found, or
    // nothing (the status line says so).
    std::optional<TileGrid> guessGrid();
    // Sets the tile fields, margin and spacing.
    void applyGrid(int tileWidth, int tileHeight, int margin, int spacing);

    // A file about to be loaded: a JSON file names its sheet (meta.image), which is loaded in its
    // place with the JSON's frames. Why it cannot be, or nothing.
    std::optional<std::string> resolveSheet(std::string& fileName);
    // The next sheet shown takes its frames from `jsonFile` (the command line's --json).
    void useMetadataFile(const std::string& jsonFile) { pendingJson_ = jsonFile; }
    // A new sheet is on show: its grid starts without margin and spacing, and its frames come from
    // its metadata where it has some.
    void sheetShown(const std::string& sheetFile);
    // The metadata file in use; empty: none.
    const std::string& metadataFile() const { return jsonFile_; }

    // Plays only the tag's frames; "All frames" with an empty name. False when there is no such tag.
    bool chooseTag(const std::string& name);
    // Plays frames first to last of the grid (0 is the first).
    void chooseRange(int first, int last);
    // What the status line names: the tag or the range played; empty: all frames.
    const QString& selection() const { return selection_; }

    // The sheet's durations rule the timing (it has some, and the check item is on).
    bool durationsActive() const;
    // Before a timer tick: true while the frame on show has time left (the tick only draws).
    bool holdFrame(const Playback& playback);

private:
    void openGridDialog();
    void openFramesDialog();
    void fieldsChanged();
    // Reads the metadata for the sheet on show; keeps the frames on show when it fails.
    bool loadMetadata(const std::string& jsonFile, bool reloading);
    void rebuildTagMenu();
    void timingChanged();
    kit::TImageListItem* item() const;

    TForm1& form_;
    std::function<void(const QString&)> note_;
    std::function<void()> changed_;
    FrameLayout layout_;
    std::optional<SheetMetadata> metadata_;
    std::string jsonFile_;
    std::string pendingJson_;
    LiveReload jsonReload_;
    QString selection_;
    QAction* gridItem_ = nullptr;
    QAction* framesItem_ = nullptr;
    QAction* durationsItem_ = nullptr;
    QMenu* tagMenu_ = nullptr;
    QActionGroup* tagGroup_ = nullptr;
    GridDialog* gridDialog_ = nullptr;
    std::uint32_t frameShownAt_ = 0;  // the clock's milliseconds when the frame on show came
    std::int32_t frameOnShow_ = -1;
};

}  // namespace vexil::viewer
