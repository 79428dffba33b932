/*
 * Each Execute() builds a fresh Qt dialog from the fields the caller set, runs it modally and
 * copies the choice back only on acceptance, so cancelling leaves FileName or Color as it was.
 * Between runs the objects keep just those fields and the parent, so they can be run repeatedly.
 */
#include "Dialogs.h"

#include <vexil/app/application.h>
#include <vexil/app/file_filters.h>

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace vexil::viewer {

namespace {

class QtOpenDialog : public OpenDialog {
public:
    explicit QtOpenDialog(QWidget* parent) : parent_(parent) {}

    bool Execute() override
    {
        QFileDialog dialog(parent_, QStringLiteral("Open"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setNameFilters(app::qtNameFilters(Filter));
        dialog.setDirectory(QDir::currentPath());
        // Lives until Execute() returns, so it spans the whole nested event loop of exec().
        app::Application::ModalScope modal;
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        FileName = QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString();
        return true;
    }

private:
    // Turns null when the parent widget is destroyed first; the dialog then opens without a
    // parent.
    QPointer<QWidget> parent_;
};

class QtColorDialog : public ColorDialog {
public:
    explicit QtColorDialog(QWidget* parent) : parent_(parent) {}

    bool Execute() override
    {
        QColorDialog dialog(Color, parent_);
        app::Application::ModalScope modal;
        if (dialog.exec() != QDialog::Accepted)
            return false;
        Color = dialog.selectedColor();
        return true;
    }

private:
    QPointer<QWidget> parent_;
};

}  // namespace

ViewerDialogs qtDialogs(QWidget* parent)
{
    return {std::make_unique<QtOpenDialog>(parent), std::make_unique<QtColorDialog>(parent)};
}

}  // namespace vexil::viewer
