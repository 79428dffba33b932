#include "sheet_functions.h"

#include "Form1.h"
#include "context_menu.h"
#include "grid_dialog.h"
#include "ui_Form1.h"

#include <vexil/kit/VexilImageList.h>

#include <QAction>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

namespace vexil::viewer {

SheetFunctions::SheetFunctions(TForm1& form, std::function<void(const QString&)> note, std::function<void()> changed)
    : QObject(&form), form_(form), note_(std::move(note)), changed_(std::move(changed))
{
    // The dialog's tile fields follow the window's, however they change.
    for (TSpinEdit* field : {form.ui().SpinEdit1, form.ui().SpinEdit2})
        if (auto* text = field->findChild<QLineEdit*>())
            connect(text, &QLineEdit::textChanged, this, [this] { fieldsChanged(); });
}

void SheetFunctions::addGridItem(PanelMenu& menu)
{
    gridItem_ = menu.add(QStringLiteral("Grid…"), {}, [this] { openGridDialog(); });
}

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
    layout_.setGrid(margin, spacing);
    changed_();
    Ui::TForm1& u = form_.ui();
    // The fields' change handlers give the item its tile size.
    if (u.SpinEdit1->value() != tileWidth)
        u.SpinEdit1->setValue(tileWidth);
    if (u.SpinEdit2->value() != tileHeight)
        u.SpinEdit2->setValue(tileHeight);
    fieldsChanged();
}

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
        sheet.stride = locked.Pitch / 4;
        // The key colour separates tiles also while the key is off.
        const QColor key = form_.ui().Panel3->color();
        sheet.keyRgb = std::uint32_t(key.red()) << 16 | std::uint32_t(key.green()) << 8 | std::uint32_t(key.blue());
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
    playback.FrameIndex = std::clamp(playback.FrameIndex, 0, std::max(0, grid->frameCount - 1));
    QString text =
        QStringLiteral("Grid %1 × %2, %3 frames").arg(grid->tileWidth).arg(grid->tileHeight).arg(grid->frameCount);
    if (grid->margin > 0 || grid->spacing > 0)
        text += QStringLiteral(", margin %1, spacing %2").arg(grid->margin).arg(grid->spacing);
    note_(text);
    return grid;
}

void SheetFunctions::sheetShown()
{
    layout_.setGrid(0, 0);
    fieldsChanged();
}

}  // namespace vexil::viewer
