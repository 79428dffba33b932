/*
 * Builds a dialog of four number fields that hands the complete set of values to a callback on
 * each edit. Edits travel from a field through changed to the callback; showValues goes the other
 * way and blocks that path while it fills the fields, so the two directions do not echo.
 */
#include "grid_dialog.h"

#include "field_limits.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

namespace vexil::viewer {

namespace {

QSpinBox* field(QWidget* parent, int minimum)
{
    auto* box = new QSpinBox(parent);
    // The spin box pulls values into this range, so showing a tile width of 0 leaves 1 in the
    // field.
    box->setRange(minimum, fieldMaximum);
    box->setAccelerated(true);
    return box;
}

}  // namespace

GridDialog::GridDialog(QWidget* parent, std::function<void(const GridValues&)> applied)
    : QDialog(parent),
      applied_(std::move(applied)),
      tileWidth_(field(this, 1)),
      tileHeight_(field(this, 1)),
      margin_(field(this, 0)),
      spacing_(field(this, 0))
{
    setWindowTitle(QStringLiteral("Grid"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Tile width:"), tileWidth_);
    form->addRow(QStringLiteral("Tile height:"), tileHeight_);
    form->addRow(QStringLiteral("Margin:"), margin_);
    form->addRow(QStringLiteral("Spacing:"), spacing_);
    margin_->setToolTip(QStringLiteral("Empty pixels before the first tile, at the left and at the top"));
    spacing_->setToolTip(QStringLiteral("Empty pixels between neighbouring tiles"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    // Connected after the fields have their ranges, so construction does not reach the callback.
    for (QSpinBox* box : {tileWidth_, tileHeight_, margin_, spacing_})
        connect(box, &QSpinBox::valueChanged, this, [this] { changed(); });
}

void GridDialog::showValues(const GridValues& values)
{
    // setValue emits valueChanged before it returns. Without the flag, the callback would run
    // after the first field with one new value and three old ones.
    showing_ = true;
    tileWidth_->setValue(values.tileWidth);
    tileHeight_->setValue(values.tileHeight);
    margin_->setValue(values.margin);
    spacing_->setValue(values.spacing);
    showing_ = false;
}

GridValues GridDialog::values() const
{
    return GridValues{tileWidth_->value(), tileHeight_->value(), margin_->value(), spacing_->value()};
}

void GridDialog::changed()
{
    // Calling an empty std::function throws, so a dialog made without a callback just keeps its
    // values.
    if (!showing_ && applied_)
        applied_(values());
}

}  // namespace vexil::viewer
