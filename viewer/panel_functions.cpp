/*
 * Builds the render panel's context menu, carries out its commands and supplies the hooks that the
 * form's timer and drawing call. The commands mostly change members such as the zoom, the close
 * look and the note, which the drawing hooks and the status line then read. For a frame, tick may
 * advance the playback, frameUnchanged decides whether drawing is needed, and drawBackdrop,
 * drawSheet and frameDrawn follow in that order. A changed file travels from the live reload's
 * timer through reload to the form's loader, whose callback swaps the texture of item 0. That item
 * is the sheet on show throughout.
 */
#include "panel_functions.h"

#include "Form1.h"
#include "animation_export.h"
#include "checkerboard.h"
#include "close_look_menu.h"
#include "export_target.h"
#include "key_routing.h"
#include "sheet_drop.h"
#include "sheet_functions.h"
#include "sheet_loader.h"
#include "status_line.h"
#include "ui_Form1.h"

#include <vexil/app/application.h>
#include <vexil/app/dialogs.h>
#include <vexil/kit/VexilImageList.h>

#include <QAbstractButton>
#include <QAction>
#include <QDropEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTime>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>

namespace vexil::viewer {

// The order of the steps matters. zoomChanged uses zoomIn_ and zoomOut_, so it follows the
// creation of both, and refreshStatus uses sheet_ and statusLine_, so the callbacks given to
// SheetFunctions must not run before the two exist.
PanelFunctions::PanelFunctions(TForm1& form)
    : QObject(&form), form_(form), menu_(&form, form.ui().Panel1), liveReload_(this, [this] { reload(); })
{
    // With Control the zoom keys work from anywhere in the window, as image viewers' do; the plain
    // keys only outside the fields (KeyRouting).
    const auto keys = [](std::initializer_list<Qt::Key> plain) {
        // The Control forms come first: Plus and Equal give Ctrl++, Ctrl+=, + and =. menuKeyText
        // picks the first key of each form from such a list, here "Ctrl++, +".
        QList<QKeySequence> both;
        for (Qt::Key key : plain)
            both.push_back(QKeySequence(QKeyCombination(Qt::ControlModifier, key)));
        for (Qt::Key key : plain)
            both.push_back(QKeySequence(key));
        return both;
    };
    zoomIn_ = menu_.add(QStringLiteral("Zoom In"), keys({Qt::Key_Plus, Qt::Key_Equal}), [this] {
        if (zoom_.in())
            zoomChanged();
    });
    zoomOut_ = menu_.add(QStringLiteral("Zoom Out"), keys({Qt::Key_Minus}), [this] {
        if (zoom_.out())
            zoomChanged();
    });
    actualSize_ = menu_.add(QStringLiteral("Actual Size"), keys({Qt::Key_0}), [this] {
        zoom_.reset();
        zoomChanged();
    });
    zoomChanged();
    menu_.addSeparator();
    // The handler is empty because the item's checked state is itself the setting: drawBackdrop
    // and frameUnchanged read it directly.
    checkerboardItem_ = menu_.addCheck(QStringLiteral("Checkerboard Background"), {}, false, [](bool) {});
    backAndForthItem_ =
        menu_.addCheck(QStringLiteral("Play Back and Forth"), {QKeySequence(Qt::Key_B)}, false, [this](bool on) {
            if (on)
                backAndForth_.start(form_.playback());
            else
                backAndForth_.stop(form_.playback());
        });
    sheet_ = new SheetFunctions(
        form,
        [this](const QString& text) {
            note_ = text;
            refreshStatus();
        },
        [this] {
            // New frames may sit where the old ones were in memory: the memo is not to compare them.
            frameMemo_.forget();
            refreshStatus();
        });
    guessGridItem_ =
        menu_.add(QStringLiteral("Guess the Grid"), {QKeySequence(Qt::Key_G)}, [this] { sheet_->guessGrid(); });
    sheet_->addGridItem(menu_);
    closeLookMenu_ = new CloseLookMenu(menu_, closeLook_);
    menu_.addSeparator();
    // Starts checked to agree with LiveReload, which starts enabled; the two must be changed
    // together.
    liveReloadItem_ = menu_.addCheck(QStringLiteral("Reload When the File Changes"), {}, true,
                                     [this](bool on) { liveReload_.setEnabled(on); });
    statusLine_ = new StatusLine(form.ui().Panel1);
    statusLineItem_ = menu_.addCheck(QStringLiteral("Status Line"), {}, false, [this](bool on) {
        statusLine_->setVisible(on);
        statusLine_->place();
    });
    menu_.addSeparator();
    exportItem_ = menu_.add(QStringLiteral("Export animation…"), {}, [this] { exportAnimation(); });
    // "Animation" and "Loop animation" keep their meaning: either ends back-and-forth play.
    connect(form.ui().Button2, &QPushButton::clicked, this, [this] { backAndForthEnded(); });
    connect(form.ui().CheckBox2, &QCheckBox::toggled, this, [this] { backAndForthEnded(); });
    // The status line follows every field as it changes.
    for (TSpinEdit* field : {form.ui().SpinEdit1, form.ui().SpinEdit2, form.ui().SpinEdit3, form.ui().SpinEdit4,
                             form.ui().SpinEdit5, form.ui().SpinEdit6})
        if (auto* text = field->findChild<QLineEdit*>())
            connect(text, &QLineEdit::textChanged, this, [this] { refreshStatus(); });
    // This object filters both the panel and the form. The panel brings wheel, resize and show
    // events, the form brings drags and drops, and eventFilter tells them apart by the watched
    // object.
    form.ui().Panel1->installEventFilter(this);
    // The form is its QObject parent and deletes it.
    keyRouting_ = new KeyRouting(&form, form.ui().Panel1);
    form.ui().Panel1->setToolTip(QStringLiteral("Right-click for zoom, reload, export and more"));
    form.setAcceptDrops(true);
    form.installEventFilter(this);
}

// Turns the mode off without calling stop on the playback, which by now belongs to another way of
// playing. The action's signals are blocked so that unchecking it cannot reach the menu handler,
// which would make that call.
void PanelFunctions::backAndForthEnded()
{
    backAndForth_.on = false;
    const QSignalBlocker quiet(backAndForthItem_);
    backAndForthItem_->setChecked(false);
}

bool PanelFunctions::tick(Playback& playback, std::int32_t frameCount)
{
    // With the sheet's durations a frame stays until its time is up; the ticks between only draw.
    if (sheet_->holdFrame(playback))
        return true;
    // Remembered because the mode's own tick may end it. Unhandled after having been on means that
    // it has just ended, so the menu item must lose its check mark; unhandled while off simply
    // leaves the tick to the window.
    const bool wasOn = backAndForth_.on;
    const bool handled = backAndForth_.tick(playback, frameCount);
    if (wasOn && !handled)
        backAndForthEnded();
    return handled;
}

void PanelFunctions::drawBackdrop()
{
    if (checkerboardItem_->isChecked())
        clearToCheckerboard(form_.VexilScreen().Device(), form_.VexilScreen().Width(), form_.VexilScreen().Height());
}

// Gathers the facts afresh at each call from the fields, the sheet and the layout, so nothing here
// can go stale. With no sheet loaded, the picture and tile sizes keep the defaults of StatusFacts.
StatusFacts PanelFunctions::statusFacts(std::int32_t frameIndex) const
{
    StatusFacts facts;
    facts.frameIndex = frameIndex;
    facts.frameCount = form_.ui().SpinEdit3->value();
    facts.zoom = zoom_.factor();
    if (form_.VexilImageList().ImageList().Count() > 0) {
        const kit::TImageListItem& item = *form_.VexilImageList().ImageList().Items(0);
        facts.sheetWidth = item.Picture().Width();
        facts.sheetHeight = item.Picture().Height();
        facts.tileWidth = item.TileWidth();
        facts.tileHeight = item.TileHeight();
    }
    facts.margin = sheet_->layout().margin();
    facts.spacing = sheet_->layout().spacing();
    facts.note = note_;
    facts.selection = sheet_->selection();
    return facts;
}

void PanelFunctions::frameDrawn(std::int32_t frameIndex)
{
    // The steady clock does not jump when the system time is set, so the time between two frames
    // cannot come out negative.
    statusLine_->frameDrawn(std::chrono::steady_clock::now(), statusFacts(frameIndex));
}

void PanelFunctions::refreshStatus()
{
    // At once, not at the next frame, which a slow rate may hold back a second or more.
    statusLine_->showFacts(statusFacts(form_.playback().FrameIndex));
}

void PanelFunctions::sheetShown(const std::string& path)
{
    // A reload still under way for the previous sheet compares its own path with this one and
    // drops its result when they differ.
    path_ = path;
    sheet_->sheetShown(path);
    liveReload_.watch(QString::fromStdString(path));
}

// Only starts the work: the loader gets a texture job, and the callback applies the result later,
// when the window may have moved on. Item 0 is kept and given a new texture, so its settings
// survive.
void PanelFunctions::reload()
{
    kit::TImageListCollection& items = form_.VexilImageList().ImageList();
    if (path_.empty() || items.Count() == 0)
        return;
    SheetLoader& loader = form_.Loader();
    // A load or a rebuild of the window's own goes first; the reload follows it.
    if (loader.busy()) {
        // Starts the settling timer again, which calls reload once more after 100 ms if the file
        // exists and live reload is on. This repeats until the loader is free.
        liveReload_.retryLater();
        return;
    }
    kit::TImageListItem* item = items.Items(0);
    kit::TextureJob job;
    job.fileName = path_;
    job.device = d3d::ComPtr<IDirect3DDevice8>::share(form_.VexilScreen().Device());
    job.direct3d = &form_.VexilImageList().direct3d();
    job.colorKey = item->ColorKey();
    // Kept apart because the job is moved into the loader, while the callback still needs the key
    // the texture was made with.
    const D3DCOLOR key = job.colorKey;
    const std::string path = path_;
    const QString label =
        QStringLiteral("Reloading %1").arg(QString::fromStdString(std::filesystem::path(path_).filename().string()));
    loader.start(std::move(job), label, [this, item, key, path](kit::TextureJobResult& result) {
        // The order of the tests below matters: the captured item may have been removed, so it is
        // dereferenced for its colour key only after it has been found to be item 0 still.
        kit::TImageListCollection& now = form_.VexilImageList().ImageList();
        // Another sheet was loaded meanwhile, or the colour key changed: the result is stale.
        if (result.cancelled || now.Count() == 0 || now.Items(0) != item || path != path_ || item->ColorKey() != key)
            return;
        // Leaves before the item is touched, so the old texture stays on show.
        if (!result.error.empty()) {
            note_ = QStringLiteral("Reload failed: %1").arg(QString::fromStdString(result.error));
            return;
        }
        // Must come before the sizes are read below, since the frame count is to follow the new
        // picture.
        item->AdoptTexture(result.picture, std::move(result.texture));
        // The frame index stays unless the new sheet has fewer frames: the metadata's, else the
        // grid's tiles.
        const std::int64_t columns = std::max(1, item->ImageWidth() / std::max(1, item->TileWidth()));
        // The inner max keeps a tile size of 0 from dividing by zero, and the outer one counts a
        // picture smaller than its tile as one row.
        const std::int64_t rows = std::max(1, item->ImageHeight() / std::max(1, item->TileHeight()));
        const std::optional<SheetMetadata>& metadata = sheet_->metadata();
        const std::int64_t frames = metadata ? std::int64_t(metadata->frames.size()) : columns * rows;
        Playback& playback = form_.playback();
        // A picture of 256 x 128 with tiles of 32 x 32 has 8 * 4 = 32 frames, so index 40 becomes
        // 31 and index 5 stays. With an empty frame list the upper bound is held at 0, because
        // clamp needs a range that is not reversed.
        playback.FrameIndex =
            std::int32_t(std::clamp<std::int64_t>(playback.FrameIndex, 0, std::max<std::int64_t>(0, frames - 1)));
        note_ = QStringLiteral("Reloaded %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    });
}

PanelFunctions::~PanelFunctions()
{
    releaseDeviceObjects();
}

void PanelFunctions::exportAnimation()
{
    kit::TImageListCollection& items = form_.VexilImageList().ImageList();
    // The frames are taken from the item's texture, so there must be one, and no load may be under
    // way that could replace it.
    if (items.Count() == 0 || !items.Items(0)->Texture() || form_.Loader().busy())
        return;
    app::SaveFileDialog* dialog = &form_.services().saveDialog;
    const std::filesystem::path sheet(path_);
    const std::filesystem::path folder = exportFolder_.empty() ? sheet.parent_path()
                                                               : std::filesystem::path(exportFolder_);
    app::SaveFileRequest request;
    request.filter = exportFilter;
    request.defaultExtension = "gif";
    // Suggests the sheet's name with a new ending: walk.png gives walk.gif, in the folder of the
    // last export or, before the first one, in the sheet's own.
    request.fileName = (folder / sheet.stem()).string() + ".gif";
    request.owner = &form_;
    request.confirmOverwrite = true;
    const std::optional<app::SaveFileChoice> chosen = dialog->choose(request);
    if (!chosen)
        return;
    // Remembered before the target is checked, so a refused export also moves the next suggestion
    // to this folder.
    exportFolder_ = std::filesystem::path(chosen->fileName).parent_path().string();
    // The format follows the filter entry chosen in the dialog, whereas the export without a
    // window derives it from the file's name.
    const AnimationFormat format = formatOfFilterEntry(chosen->filter);
    if (const std::optional<std::string> refused =
            refusedExportTarget(chosen->fileName, format, {path_, sheet_->metadataFile()})) {
        app::Application::instance().showException(*refused);
        return;
    }
    AnimationFrames frames = collectFrames(*items.Items(0), sheet_->layout(), form_.ui().SpinEdit3->value(),
                                           zoom_.factor(), form_.ui().SpinEdit4->value());
    // Without the sheet's durations the frames are left with the rate from SpinEdit4, passed in
    // above.
    if (!sheet_->durationsActive())
        frames.durationsMs.clear();
    // collectFrames is not given the close look, so the flips are applied to its result. The onion
    // skin and the pixel grid are not passed on and stay out of the file.
    flipFrames(frames, closeLook_.flipHorizontal, closeLook_.flipVertical);
    // The qualified name is needed: inside this class a plain exportAnimation finds the member and
    // hides the free function.
    vexil::viewer::exportAnimation(frames, chosen->fileName, format, &form_);
}

// Has to run after each change of zoom_, or the menu items no longer match it. A disabled action
// also ignores trigger(), so this is what stops the wheel at both ends of the range.
void PanelFunctions::zoomChanged()
{
    zoomIn_->setEnabled(zoom_.factor() < Zoom::steps.back());
    zoomOut_->setEnabled(zoom_.factor() > 1);
}

// The frame is drawn first and the pixel grid after it, so that the lines lie on top. Both use the
// same position and zoom factor, which keeps the lines on the pixel edges.
void PanelFunctions::drawSheet(kit::TImageListItem& item, std::int32_t x, std::int32_t y, std::int32_t frameIndex)
{
    IDirect3DDevice8* device = form_.VexilScreen().Device();
    drawCloseLook(item, device, x, y, frameIndex, form_.ui().SpinEdit3->value(), zoom_.factor(), closeLook_,
                  &sheet_->layout());
    if (closeLook_.pixelGrid) {
        // Over the frame's own size, which the sheet's metadata may give apart from the tile's.
        const SheetFrame frame = sheet_->layout().frame(item, frameIndex);
        pixelGrid_.draw(device, form_.VexilImageList().Sprite(), x, y, frame.width, frame.height, zoom_.factor());
    }
}

void PanelFunctions::releaseDeviceObjects()
{
    // The memo holds the addresses of the device and the texture. New objects could be given the
    // same addresses and then pass for the old ones.
    frameMemo_.forget();
    pixelGrid_.release();
}

// Collects what the picture depends on and lets the memo compare it with the last frame. A new
// setting that alters the drawing must be added to these inputs or call redraw(), otherwise the
// panel may keep showing the old picture.
bool PanelFunctions::frameUnchanged(std::int32_t frameIndex)
{
    if (!watchingInputs_)
        watchInputs();
    Ui::TForm1& u = form_.ui();
    kit::TImageListCollection& items = form_.VexilImageList().ImageList();
    // With no sheet the texture is null and the tile sizes are 0, which compare like other values,
    // so an empty panel need not be drawn again either.
    const kit::TImageListItem* item = items.Count() > 0 ? items.Items(0) : nullptr;
    FrameInputs inputs;
    inputs.device = form_.VexilScreen().Device();
    inputs.texture = item ? item->Texture() : nullptr;
    inputs.screenWidth = form_.VexilScreen().Width();
    inputs.screenHeight = form_.VexilScreen().Height();
    inputs.background = u.Panel2->color().rgb();
    inputs.checkerboard = checkerboardItem_->isChecked();
    inputs.tileWidth = item ? item->TileWidth() : 0;
    inputs.tileHeight = item ? item->TileHeight() : 0;
    inputs.frameIndex = frameIndex;
    inputs.frameCount = u.SpinEdit3->value();
    inputs.x = u.SpinEdit5->value();
    inputs.y = u.SpinEdit6->value();
    inputs.zoom = zoom_.factor();
    inputs.look = closeLook_;
    const FrameLayout& layout = sheet_->layout();
    inputs.margin = layout.margin();
    inputs.spacing = layout.spacing();
    // Only the address and the length of the frame list are compared, not its contents, so whoever
    // changes frames in place must make the memo forget.
    inputs.sheetFrames = layout.frames().data();
    inputs.sheetFrameCount = layout.frames().size();
    // A minimised window drops the present: the frame is drawn again once it can be seen.
    const bool shown = u.Panel1->isVisible() && !u.Panel1->minimised();
    return frameMemo_.unchanged(inputs, shown);
}

void PanelFunctions::watchInputs()
{
    // Set so that the connections are made once; repeating them at each call would pile up
    // handlers. Actions, fields and buttons created after the first call are not covered.
    watchingInputs_ = true;
    for (QAction* action : form_.actions())
        connect(action, &QAction::triggered, this, [this] { redraw(); });
    // The search goes through all levels of children, so it also finds the line edits inside the
    // spin boxes.
    for (QLineEdit* field : form_.findChildren<QLineEdit*>())
        connect(field, &QLineEdit::textChanged, this, [this] { redraw(); });
    for (QAbstractButton* button : form_.findChildren<QAbstractButton*>())
        connect(button, &QAbstractButton::toggled, this, [this] { redraw(); });
}

// Returning true ends the event here, as for drags, drops and zooming with the wheel. Everything
// else goes on to the widget, including the resize and show events that merely make the next frame
// drawn anew.
bool PanelFunctions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &form_) {
        // A dropped picture loads as "Load Image" loads a chosen one; anything else is refused.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // One cast serves both events, because QDragEnterEvent derives from QDragMoveEvent. A
            // drag has to be accepted here for the drop to arrive at all.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (droppedFile(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (const std::optional<QString> file = droppedFile(drop->mimeData())) {
                drop->acceptProposedAction();
                form_.openSheet(file->toStdString());
            } else {
                drop->ignore();
            }
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        redraw();
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // One notch (120) is one step; a fine-grained wheel adds up to notches.
            wheelRest_ += wheel->angleDelta().y();
            // Three turns of 50 add up to 150: one step in, with 30 kept. A following turn of -150
            // brings the rest to -120, which is one step out and leaves 0.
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
