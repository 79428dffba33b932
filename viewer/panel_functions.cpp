#include "panel_functions.h"

#include "Form1.h"
#include "sheet_loader.h"
#include "ui_Form1.h"

#include <vexil/kit/VexilImageList.h>

#include <QAction>
#include <QTime>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>

namespace vexil::viewer {

PanelFunctions::PanelFunctions(TForm1& form)
    : QObject(&form), form_(form), menu_(&form, form.ui().Panel1), liveReload_(this, [this] { reload(); })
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
    menu_.addSeparator();
    liveReloadItem_ = menu_.addCheck(QStringLiteral("Reload When the File Changes"), {}, true,
                                     [this](bool on) { liveReload_.setEnabled(on); });
    form.ui().Panel1->installEventFilter(this);
}

void PanelFunctions::sheetShown(const std::string& path)
{
    path_ = path;
    liveReload_.watch(QString::fromStdString(path));
}

void PanelFunctions::reload()
{
    kit::TImageListCollection& items = form_.VexilImageList().ImageList();
    if (path_.empty() || items.Count() == 0)
        return;
    SheetLoader& loader = form_.Loader();
    // A load or a rebuild of the window's own goes first; the reload follows it.
    if (loader.busy()) {
        liveReload_.retryLater();
        return;
    }
    kit::TImageListItem* item = items.Items(0);
    kit::TextureJob job;
    job.fileName = path_;
    job.device = d3d::ComPtr<IDirect3DDevice8>::share(form_.VexilScreen().Device());
    job.colorKey = item->ColorKey();
    const D3DCOLOR key = job.colorKey;
    const std::string path = path_;
    const QString label =
        QStringLiteral("Reloading %1").arg(QString::fromStdString(std::filesystem::path(path_).filename().string()));
    loader.start(std::move(job), label, [this, item, key, path](kit::TextureJobResult& result) {
        kit::TImageListCollection& now = form_.VexilImageList().ImageList();
        // Another sheet was loaded meanwhile, or the colour key changed: the result is stale.
        if (result.cancelled || now.Count() == 0 || now.Items(0) != item || path != path_ || item->ColorKey() != key)
            return;
        if (!result.error.empty()) {
            lastReload_ = QStringLiteral("Reload failed: %1").arg(QString::fromStdString(result.error));
            return;
        }
        item->AdoptTexture(result.picture, std::move(result.texture));
        // The frame index stays unless the new sheet has fewer tiles.
        const std::int64_t columns = std::max(1, item->ImageWidth() / std::max(1, item->TileWidth()));
        const std::int64_t rows = std::max(1, item->ImageHeight() / std::max(1, item->TileHeight()));
        Playback& playback = form_.playback();
        playback.FrameIndex = std::int32_t(
            std::clamp<std::int64_t>(playback.FrameIndex, 0, std::max<std::int64_t>(0, columns * rows - 1)));
        lastReload_ = QStringLiteral("Reloaded %1").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    });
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
