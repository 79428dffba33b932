#pragma once

#include <vexil/files/path_mapper.h>

#include <QDialog>

#include <functional>
#include <string>

class QDialogButtonBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexil::installer {

// The folder selection dialog: a title above a tree of folders, an optional status line, OK and
// Cancel. With a Wine prefix the tree's top level is the prefix's drives and paths are Windows
// paths; without one it is the host file system from "/". Children are read when a folder opens.
class FolderDialog : public QDialog {
    Q_OBJECT
public:
    struct Options {
        std::string title;
        bool showStatus = false;        // the status line is shown at all
        bool foldersSelectable = true;  // false: only computers or printers may be chosen
    };
    // Called once when the dialog is shown, and with the path of each new selection
    // ("" for an item without a file-system path).
    using Notify = std::function<void(FolderDialog& dialog, bool initialized, const std::string& path)>;

    FolderDialog(QWidget* owner, files::PathMapper paths, Options options, Notify notify);

    // Selects and reveals a folder; a path that names no folder selects nothing.
    bool selectFolder(const std::string& path);
    void enableOK(bool enabled);
    void setStatusText(const std::string& text);

    std::string selectedPath() const;
    bool okEnabled() const;
    QString statusText() const;
    QTreeWidget* tree() const { return tree_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* statusLabel() const { return status_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addRoots();
    void fillChildren(QTreeWidgetItem* item);
    QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const std::string& name);
    std::string pathOf(const QTreeWidgetItem* item) const;
    void selectionChanged(QTreeWidgetItem* item);

    files::PathMapper paths_;
    Options options_;
    Notify notify_;
    QLabel* title_;
    QLabel* status_;
    QTreeWidget* tree_;
    QDialogButtonBox* buttons_;
    bool initialized_ = false;
    bool selectedOnce_ = false;
};

}  // namespace vexil::installer
