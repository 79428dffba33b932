#include <vexil/app/qt_dialogs.h>

#include <vexil/app/application.h>
#include <vexil/app/file_filters.h>

#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace vexil::app {

namespace {

std::optional<std::string> chosenFile(QFileDialog& dialog)
{
    // Declared before the dialog runs, so the scope covers the whole nested event loop and closes
    // on every return path.
    Application::ModalScope modal;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
}

// A save dialog that can settle what it checks just before the name is accepted.
class SaveDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    std::function<void()> beforeAccept;

    void accept() override
    {
        if (beforeAccept)
            beforeAccept();
        QFileDialog::accept();
    }
};

}  // namespace

std::optional<std::string> QtOpenFileDialog::execute(const OpenFileRequest& request)
{
    QFileDialog dialog(request.owner, QStringLiteral("Open"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = qtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
    // A folder that has gone since it was last used is no place to start.
    const QString folder = QString::fromStdString(request.initialFolder);
    dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::currentPath());
    return chosenFile(dialog);
}

std::optional<SaveFileChoice> QtSaveFileDialog::choose(const SaveFileRequest& request)
{
    SaveDialog dialog(request.owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = qtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
    const auto selectedEntry = [&] { return std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter())); };
    const auto extensionOf = [&](qsizetype entry) {
        return extensionForFilter(request.filter, std::size_t(entry), request.defaultExtension);
    };
    if (request.confirmOverwrite) {
        // The dialog's own question then covers the name as it will be written, with the extension
        // of the file type chosen when the name is confirmed.
        dialog.beforeAccept = [&] { dialog.setDefaultSuffix(QString::fromStdString(extensionOf(selectedEntry()))); };
    } else {
        // Replacing an existing file is what the user asked for: no confirmation.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    }
    dialog.selectFile(QString::fromStdString(request.fileName));
    const std::optional<std::string> chosen = chosenFile(dialog);
    if (!chosen)
        return std::nullopt;
    const qsizetype selected = selectedEntry();
    return SaveFileChoice{withDefaultExtension(*chosen, extensionOf(selected)), std::size_t(selected)};
}

std::optional<Color> QtColorDialog::execute(const ColorRequest& request)
{
    QColorDialog dialog(request.color.toQColor(), request.owner);
    Application::ModalScope modal;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return Color::fromQColor(dialog.selectedColor());
}

void QtClipboard::setImage(const QImage& image)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw std::runtime_error(cannotOpenClipboard);
    // Replaces every earlier format; Qt offers the image to other programs as PNG, BMP and others.
    clipboard->setImage(image);
    // QClipboard::setImage returns nothing, so the only sign of success is to read the clipboard
    // back and find an image there.
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasImage())
        throw std::runtime_error(cannotOpenClipboard);
}

}  // namespace vexil::app
