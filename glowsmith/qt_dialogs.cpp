/*
 * Puts Qt's file dialog, colour dialog and system clipboard behind the interfaces the form works
 * with. Each dialog runs modally and turns a cancel into an empty optional, so the caller can
 * leave its state alone. The clipboard reports failure by throwing instead.
 */
#include "qt_dialogs.h"

#include <vexil/app/file_filters.h>

#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <stdexcept>

namespace vexil::glowsmith {

std::optional<std::string> QtSaveDialog::execute(const SaveDialogOptions& options, QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(app::qtNameFilters(options.filter));
    // Replacing an existing file is what the user asked for: no confirmation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(QString::fromStdString(options.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::uint32_t> QtColorDialog::execute(std::uint32_t initial, QWidget* parent)
{
    // The value holds red in the lowest byte: 0x00336699 opens the dialog at red 0x99, green 0x66,
    // blue 0x33. The return below packs the bytes in the same order.
    const QColor start(static_cast<int>(initial & 0xFF), static_cast<int>((initial >> 8) & 0xFF),
                       static_cast<int>((initial >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(start, parent);
    // A cancelled dialog gives an invalid colour, which differs from choosing black.
    if (!chosen.isValid())
        return std::nullopt;
    return static_cast<std::uint32_t>(chosen.red()) | static_cast<std::uint32_t>(chosen.green()) << 8 |
           static_cast<std::uint32_t>(chosen.blue()) << 16;
}

void QtClipboard::setImage(const QImage& image)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw std::runtime_error("Cannot open clipboard");
    // Replaces every earlier format; Qt offers the image to other programs as PNG, BMP and others.
    clipboard->setImage(image);
    // setImage returns nothing, so reading the clipboard back is how a failed copy is noticed.
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasImage())
        throw std::runtime_error("Cannot open clipboard");
}

}  // namespace vexil::glowsmith
