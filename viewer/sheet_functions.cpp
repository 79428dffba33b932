/*
 * Connects a sheet's metadata, or a plain tile grid, with the form's fields, the playback position
 * and the timer. sheetShown starts each sheet afresh and tries its metadata; the menu's actions
 * then change the shared layout_, write the matching size or count into the fields and call
 * changed_. While durations are in use, holdFrame decides at each tick whether playback may
 * advance. addGridItem has to run before a sheet is shown or a tag chosen, because those paths use
 * the menu actions it creates.
 */
#include "sheet_functions.h"

#include "Form1.h"
#include "context_menu.h"
#include "field_limits.h"
#include "grid_dialog.h"
#include "ui_Form1.h"

#include <vexil/kit/VexilImageList.h>

#include <vexil/app/application.h>
#include <vexil/kit/VexilTimer.h>

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

namespace vexil::viewer {

namespace {

// With the sheet's durations the timer ticks every 10 ms, and a frame stays for whole ticks.
constexpr int durationTickRate = 100;
// frameOnShow_ while the tick that advances runs.
constexpr std::int32_t advancing = -2;

}  // namespace

SheetFunctions::SheetFunctions(TForm1& form, std::function<void(const QString&)> note, std::function<void()> changed)
    : QObject(&form), form_(form), note_(std::move(note)), changed_(std::move(changed)), jsonReload_(this, [this] {
          // Without a metadata file in use there is nothing to read again.
          if (!jsonFile_.empty())
              loadMetadata(jsonFile_, true);
      })
{
    // With the sheet's durations the timer keeps its own rate whatever the rate field says.
    if (auto* text = form.ui().SpinEdit4->findChild<QLineEdit*>())
        connect(text, &QLineEdit::textChanged, this, [this] { timingChanged(); });
    // The dialog's tile fields follow the window's, however they change.
    for (TSpinEdit* field : {form.ui().SpinEdit1, form.ui().SpinEdit2})
        if (auto* text = field->findChild<QLineEdit*>())
            connect(text, &QLineEdit::textChanged, this, [this] { fieldsChanged(); });
}

void SheetFunctions::addGridItem(PanelMenu& menu)
{
    gridItem_ = menu.add(QStringLiteral("Grid…"), {}, [this] { openGridDialog(); });
    framesItem_ = menu.add(QStringLiteral("Frames…"), {}, [this] { openFramesDialog(); });
    tagMenu_ = menu.menu().addMenu(QStringLiteral("Tag"));
    tagGroup_ = new QActionGroup(this);
    // Needs tagMenu_ and tagGroup_, so it follows both.
    rebuildTagMenu();
    durationsItem_ =
        menu.addCheck(QStringLiteral("Use the sheet's frame durations"), {}, true, [this](bool) { timingChanged(); });
    // Stays disabled until loadMetadata finds durations.
    durationsItem_->setEnabled(false);
}

// The first picture of the list is the sheet; null when the list is empty, which callers have to
// check.
kit::TImageListItem* SheetFunctions::item() const
{
    kit::TImageListCollection& items = form_.VexilImageList().ImageList();
    return items.Count() > 0 ? items.Items(0) : nullptr;
}

// Returns the reason for a failure. Nothing returned means either that the file is no metadata
// file and fileName is unchanged, or that fileName now names the image. On failure fileName keeps
// its value.
std::optional<std::string> SheetFunctions::resolveSheet(std::string& fileName)
{
    if (!isMetadataFile(fileName))
        return std::nullopt;
    const MetadataReading reading = readSheetMetadataFile(fileName);
    if (!reading.metadata)
        return reading.error;
    if (reading.metadata->image.empty())
        return fileName + ": meta.image does not name the sheet";
    // Kept before fileName is overwritten; sheetShown picks it up once the image is on show.
    pendingJson_ = fileName;
    fileName = reading.metadata->image;
    return std::nullopt;
}

// Reads and checks everything before it changes any state, so a false result leaves the layout,
// the fields and the playback as they were.
bool SheetFunctions::loadMetadata(const std::string& jsonFile, bool reloading)
{
    kit::TImageListItem* sheet = item();
    MetadataReading reading = readSheetMetadataFile(jsonFile);
    std::string error = reading.error;
    if (reading.metadata && sheet) {
        if (const std::optional<std::string> outside =
                metadataDoesNotFit(jsonFile, *reading.metadata, sheet->Picture().Width(), sheet->Picture().Height()))
            error = *outside;
    }
    // A failed reload only leaves a note on the status line, while a failed first load is shown as
    // an exception.
    if (!error.empty()) {
        if (reloading)
            note_(QStringLiteral("Reload failed: %1").arg(QString::fromStdString(error)));
        else
            app::Application::instance().showException(error);
        return false;
    }
    metadata_ = std::move(reading.metadata);
    layout_.setFrames(metadata_->frames);
    // A tag or range chosen earlier refers to the old frames, so playback returns to all of them.
    layout_.setSequence({});
    selection_.clear();
    durationsItem_->setEnabled(metadata_->hasDurations());
    // A range counts tiles of the grid, which the metadata's frames replace.
    framesItem_->setEnabled(false);
    rebuildTagMenu();
    // The tile fields show the size every frame is drawn in: the largest frame's.
    int width = 1, height = 1;
    // Width and height are taken separately: frames of 30×40 and 50×20 give 50×40.
    for (const SheetFrame& frame : metadata_->frames) {
        width = std::max(width, frame.width);
        height = std::max(height, frame.height);
    }
    form_.ui().SpinEdit1->setValue(width);
    form_.ui().SpinEdit2->setValue(height);
    form_.ui().SpinEdit3->setValue(int(metadata_->frames.size()));
    Playback& playback = form_.playback();
    // A reloaded file may have fewer frames: at index 9 with 4 frames left, playback moves to 3.
    playback.FrameIndex = std::clamp(playback.FrameIndex, 0, int(metadata_->frames.size()) - 1);
    timingChanged();
    changed_();
    if (reloading)
        note_(QStringLiteral("Reloaded %1")
                  .arg(QString::fromStdString(std::filesystem::path(jsonFile).filename().string())));
    return true;
}

void SheetFunctions::rebuildTagMenu()
{
    // Clearing deletes the actions the menu owns; the group is kept for the new ones, so whatever
    // it still lists is taken out as well.
    tagMenu_->clear();
    for (QAction* action : tagGroup_->actions())
        tagGroup_->removeAction(action);
    const auto add = [this](const QString& text, const std::string& name) {
        QAction* action = tagMenu_->addAction(text);
        action->setCheckable(true);
        action->setChecked(selection_.isEmpty() ? name.empty() : QString::fromStdString(name) == selection_);
        tagGroup_->addAction(action);
        // The name is captured by copy and looked up again on a click, so the action holds no
        // pointer into metadata_, which a reload replaces.
        connect(action, &QAction::triggered, this, [this, name] { chooseTag(name); });
    };
    add(QStringLiteral("All frames"), {});
    if (metadata_) {
        for (const FrameTag& tag : metadata_->tags)
            add(QString::fromStdString(tag.name), tag.name);
    }
    tagMenu_->setEnabled(metadata_ && !metadata_->tags.empty());
}

// An unknown name returns before anything is changed. An empty name leaves the sequence empty,
// which stands for all frames.
bool SheetFunctions::chooseTag(const std::string& name)
{
    std::vector<int> sequence;
    if (!name.empty()) {
        const FrameTag* found = metadata_ ? metadata_->findTag(name) : nullptr;
        if (!found)
            return false;
        sequence = tagSequence(*found);
    }
    layout_.setSequence(sequence);
    selection_ = name.empty() ? QString() : QStringLiteral("Tag %1").arg(QString::fromStdString(name));
    // The count field holds the number of steps played, not the frames in the sheet: a sequence of
    // 4 entries sets it to 4.
    const int count = sequence.empty() ? (metadata_ ? int(metadata_->frames.size()) : form_.ui().SpinEdit3->value())
                                       : int(sequence.size());
    form_.ui().SpinEdit3->setValue(count);
    form_.playback().FrameIndex = 0;
    // Matches no frame index, so holdFrame starts timing frame 0 anew even if playback was already
    // there.
    frameOnShow_ = -1;
    // The call need not come from a click, so the check marks are set here by the action's text.
    for (QAction* action : tagGroup_->actions())
        action->setChecked(action->text() ==
                           (name.empty() ? QStringLiteral("All frames") : QString::fromStdString(name)));
    changed_();
    return true;
}

// The ends may come in either order, and a start below 0 is cut to 0. For example, 5 and 2 play
// frames 2, 3, 4, 5, set the count to 4 and read "Frames 3–6", as the text counts from 1.
void SheetFunctions::chooseRange(int first, int last)
{
    if (last < first)
        std::swap(first, last);
    first = std::max(0, first);
    std::vector<int> sequence;
    for (int i = first; i <= last; ++i)
        sequence.push_back(i);
    layout_.setSequence(sequence);
    selection_ = QStringLiteral("Frames %1–%2").arg(first + 1).arg(last + 1);
    form_.ui().SpinEdit3->setValue(int(sequence.size()));
    form_.playback().FrameIndex = 0;
    changed_();
}

void SheetFunctions::openFramesDialog()
{
    QDialog dialog(&form_);
    dialog.setWindowTitle(QStringLiteral("Frames"));
    auto* layout = new QFormLayout(&dialog);
    auto* first = new QSpinBox(&dialog);
    auto* last = new QSpinBox(&dialog);
    // The dialog counts from 1 and opens with the ends of the sequence being played, or with the
    // whole count when there is none.
    const int current = layout_.sequence().empty() ? 1 : layout_.sequence().front() + 1;
    const int end = layout_.sequence().empty() ? form_.ui().SpinEdit3->value() : layout_.sequence().back() + 1;
    // The range comes before the values, because a spin box cuts a value to its range and starts
    // with a maximum of 99.
    for (QSpinBox* box : {first, last})
        box->setRange(1, fieldMaximum);
    first->setValue(current);
    last->setValue(end);
    layout->addRow(QStringLiteral("First frame:"), first);
    layout->addRow(QStringLiteral("Last frame:"), last);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    app::Application::ModalScope modal;
    if (dialog.exec() == QDialog::Accepted)
        chooseRange(first->value() - 1, last->value() - 1);
}

// The null test matters because the rate field can call timingChanged before addGridItem has made
// the item. hasDurations is asked too, since a disabled item can still be checked.
bool SheetFunctions::durationsActive() const
{
    return metadata_ && metadata_->hasDurations() && durationsItem_ && durationsItem_->isChecked();
}

// Does nothing while the timer is stopped or already at the wanted rate, so holdFrame can call it
// on every tick without restarting the timer.
void SheetFunctions::timingChanged()
{
    kit::TVexilTimer& timer = form_.VexilTimer();
    const int rate = durationsActive() ? durationTickRate : form_.ui().SpinEdit4->value();
    if (!timer.Enabled() || timer.TargetFPS() == rate)
        return;
    timer.SetEnabled(false);
    timer.SetMaxFPS(rate);
    timer.SetMinFPS(rate);
    timer.SetTargetFPS(rate);
    timer.SetEnabled(true);
}

// Works as a small state machine over successive calls: a false result while playing marks the
// frame as advancing, and the next call takes up the index that Playback::tick moved to. With
// ticks at 10 ms, a frame of 25 ms is held at 10 and 20 and released at 30; the next frame's time
// counts from 30.
bool SheetFunctions::holdFrame(const Playback& playback)
{
    if (!durationsActive())
        return false;
    // The start-up and the rate field set the field's rate; the durations take the timer back.
    timingChanged();
    const std::uint32_t now = form_.services().clock.timeGetTime();
    if (frameOnShow_ == advancing) {
        // The last tick advanced: its frame came then.
        frameOnShow_ = playback.FrameIndex;
    } else if (playback.FrameIndex != frameOnShow_ || !playback.Playing) {
        // Playback was moved by something other than the last tick, or is stopped: the frame's
        // time starts now. While stopped this repeats on each call, so the wait does not use up
        // the frame's time.
        frameOnShow_ = playback.FrameIndex;
        frameShownAt_ = now;
        if (!playback.Playing)
            return false;
    }
    kit::TImageListItem* sheet = item();
    const int duration = sheet ? layout_.frame(*sheet, playback.FrameIndex).durationMs : 0;
    // The unsigned difference stays right when the millisecond clock wraps: shown at 4294967290
    // and now at 4 gives 10. A duration of 0 advances on every tick.
    if (duration > 0 && int(now - frameShownAt_) < duration)
        return true;
    frameShownAt_ = now;
    frameOnShow_ = advancing;
    return false;
}

// The dialog is created on first use and kept; its values are refreshed before each showing.
void SheetFunctions::openGridDialog()
{
    if (!gridDialog_) {
        gridDialog_ = new GridDialog(
            &form_, [this](const GridValues& v) { applyGrid(v.tileWidth, v.tileHeight, v.margin, v.spacing); });
    }
    fieldsChanged();
    gridDialog_->show();
    gridDialog_->raise();
    gridDialog_->activateWindow();
}

void SheetFunctions::fieldsChanged()
{
    if (!gridDialog_)
        return;
    const Ui::TForm1& u = form_.ui();
    gridDialog_->showValues(
        GridValues{u.SpinEdit1->value(), u.SpinEdit2->value(), layout_.margin(), layout_.spacing()});
}

void SheetFunctions::applyGrid(int tileWidth, int tileHeight, int margin, int spacing)
{
    // Set before the fields: their text signals run fieldsChanged, which copies margin and spacing
    // from layout_ into the dialog and would otherwise show the old ones.
    layout_.setGrid(margin, spacing);
    changed_();
    Ui::TForm1& u = form_.ui();
    // The fields' change handlers give the item its tile size.
    if (u.SpinEdit1->value() != tileWidth)
        u.SpinEdit1->setValue(tileWidth);
    if (u.SpinEdit2->value() != tileHeight)
        u.SpinEdit2->setValue(tileHeight);
    // When only margin or spacing changed, no field signal has refreshed the dialog.
    fieldsChanged();
}

// A missing texture, a failed lock and a sheet without a recognised grid all end in the same note,
// with fields and layout untouched.
std::optional<TileGrid> SheetFunctions::guessGrid()
{
    kit::TImageListCollection& items = form_.VexilImageList().ImageList();
    kit::TImageListItem* item = items.Count() > 0 ? items.Items(0) : nullptr;
    IDirect3DTexture8* texture = item ? item->Texture() : nullptr;
    std::optional<TileGrid> grid;
    D3DLOCKED_RECT locked{};
    if (texture && SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
        SheetPixels sheet;
        sheet.pixels = static_cast<const std::uint32_t*>(locked.pBits);
        sheet.width = item->Picture().Width();
        sheet.height = item->Picture().Height();
        // The pitch is in bytes and a pixel takes 4, so a pitch of 1024 is a stride of 256 pixels.
        // Rows may be longer than the picture is wide.
        sheet.stride = locked.Pitch / 4;
        // The key colour separates tiles also while the key is off.
        const QColor key = form_.ui().Panel3->color();
        // Packed as 0xRRGGBB: red 255, green 0, blue 255 gives 0xFF00FF.
        sheet.keyRgb = std::uint32_t(key.red()) << 16 | std::uint32_t(key.green()) << 8 | std::uint32_t(key.blue());
        // Qualified because the member of the same name hides the free function. It has to finish
        // before the unlock, as sheet.pixels points into the locked memory.
        grid = vexil::viewer::guessGrid(sheet);
        texture->UnlockRect(0);
    }
    if (!grid) {
        note_(QStringLiteral("No tile grid found"));
        return grid;
    }
    applyGrid(grid->tileWidth, grid->tileHeight, grid->margin, grid->spacing);
    form_.ui().SpinEdit3->setValue(grid->frameCount);
    Playback& playback = form_.playback();
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With 12
    // frames, index 20 becomes 11.
    playback.FrameIndex = std::clamp(playback.FrameIndex, 0, std::max(0, grid->frameCount - 1));
    QString text =
        QStringLiteral("Grid %1 × %2, %3 frames").arg(grid->tileWidth).arg(grid->tileHeight).arg(grid->frameCount);
    if (grid->margin > 0 || grid->spacing > 0)
        text += QStringLiteral(", margin %1, spacing %2").arg(grid->margin).arg(grid->spacing);
    note_(text);
    return grid;
}

void SheetFunctions::sheetShown(const std::string& sheetFile)
{
    layout_ = FrameLayout();
    metadata_.reset();
    selection_.clear();
    // Taking the name also empties it, so it counts for one sheet only. It goes before a metadata
    // file found beside the sheet.
    std::string json = std::exchange(pendingJson_, std::string());
    if (json.empty())
        json = metadataBeside(sheetFile);
    // Set again only after a successful load, so that metadataFile and the reload callback never
    // refer to a file that was refused.
    jsonFile_.clear();
    if (!json.empty() && loadMetadata(json, false))
        jsonFile_ = json;
    // loadMetadata was not called or gave up before touching the menu, so the items still reflect
    // the previous sheet.
    if (jsonFile_.empty()) {
        durationsItem_->setEnabled(false);
        framesItem_->setEnabled(true);
        rebuildTagMenu();
    }
    jsonReload_.watch(QString::fromStdString(jsonFile_));
    // The new layout's margin and spacing have no field on the form whose signal would update an
    // open dialog.
    fieldsChanged();
    changed_();
}

}  // namespace vexil::viewer
