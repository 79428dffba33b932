/*
 * Builds a modal folder picker whose tree is read from disk piece by piece: addRoots makes the top
 * level, and fillChildren reads one folder when its item is expanded or when selectFolder walks
 * through it. Each item carries one path for reading the host disk and another to hand to the
 * caller. A change of the current item goes to selectionChanged, which applies the dialog's own
 * rule for OK and then calls the caller's handler, so the handler has the last word.
 */
#include "folder_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace vexil::installer {

namespace fs = std::filesystem;

namespace {

constexpr int kHostPathRole = Qt::UserRole;  // the folder on the host
constexpr int kPathRole = Qt::UserRole + 1;  // the path the caller gets: Windows or host
// Set once a folder's children have been read, so that no folder is listed twice.
constexpr int kFilledRole = Qt::UserRole + 2;

// Uses the same filter as fillChildren (directories without a leading dot), so a child gets an
// expand arrow just where opening it would list something. It stops at the first match; a folder
// that cannot be read counts as having none.
bool hasSubfolder(const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statError;
        std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.' && fs::is_directory(it->path(), statError))
            return true;
    }
    return false;
}

// Empty parts are dropped, so leading, doubled and final separators do no harm. With '\\' a
// forward slash separates too: "\Borland/Delphi7\" gives "Borland" and "Delphi7". With '/' a
// backslash stays part of the name, as host file names may contain one.
std::vector<std::string> splitPath(const std::string& path, char separator)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == separator || (separator == '\\' && c == '/')) {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

}  // namespace

FolderDialog::FolderDialog(QWidget* owner, files::PathMapper paths, Options options, Notify notify)
    : QDialog(owner), paths_(std::move(paths)), options_(std::move(options)), notify_(std::move(notify))
{
    setWindowTitle(tr("Browse for Folder"));
    setModal(true);
    resize(340, 420);

    title_ = new QLabel(QString::fromStdString(options_.title), this);
    title_->setWordWrap(true);
    title_->setTextFormat(Qt::PlainText);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setVisible(options_.showStatus);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK starts disabled because nothing is selected yet; selectionChanged turns it on.
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(status_);
    layout->addWidget(tree_, 1);
    layout->addWidget(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fillChildren(item); });
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item, QTreeWidgetItem*) { selectionChanged(item); });
    addRoots();
}

void FolderDialog::addRoots()
{
    auto add = [this](const QString& label, const fs::path& host, const std::string& path) {
        auto* item = new QTreeWidgetItem(tree_, QStringList{label});
        item->setData(0, kHostPathRole, QString::fromStdString(host.string()));
        item->setData(0, kPathRole, QString::fromStdString(path));
        // The arrow is shown without looking at the disk. fillChildren withdraws it if the drive
        // turns out to have no folders to list.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    };
    if (paths_.hasPrefix()) {
        for (const files::Drive& drive : paths_.drives()) {
            std::string name{drive.letter, ':'};
            // The label "C:" is what selectFolder compares with, while the path handed out is
            // "C:\", the root of the drive.
            add(QString::fromStdString(name), drive.target, name + "\\");
        }
    } else {
        add(QStringLiteral("/"), "/", "/");
    }
}

void FolderDialog::fillChildren(QTreeWidgetItem* item)
{
    if (item->data(0, kFilledRole).toBool())
        return;
    // Marked before reading, so a folder that is empty or unreadable is not tried again, and the
    // expansion that follows a selectFolder walk adds no duplicates.
    item->setData(0, kFilledRole, true);
    const fs::path host = item->data(0, kHostPathRole).toString().toStdString();
    std::vector<std::string> names;
    std::error_code ec;
    // An error ends the loop without an exception and keeps the names read so far.
    for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statError;
        std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.' || !fs::is_directory(it->path(), statError))
            continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
    });
    const std::string parent = item->data(0, kPathRole).toString().toStdString();
    for (const std::string& name : names) {
        auto* child = new QTreeWidgetItem(item, QStringList{QString::fromStdString(name)});
        std::string path = parent;
        char separator = paths_.hasPrefix() ? '\\' : '/';
        // A root path already ends in its separator, a deeper one does not: "C:\" and "Borland"
        // give "C:\Borland", which with "Delphi7" gives "C:\Borland\Delphi7".
        if (path.empty() || path.back() != separator)
            path += separator;
        child->setData(0, kHostPathRole, QString::fromStdString((host / name).string()));
        child->setData(0, kPathRole, QString::fromStdString(path + name));
        child->setChildIndicatorPolicy(hasSubfolder(host / name) ? QTreeWidgetItem::ShowIndicator
                                                                 : QTreeWidgetItem::DontShowIndicator);
    }
    if (names.empty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// An exact match wins over one that differs in case, even when it comes later in the list; failing
// that, the first match ignoring case is taken. This holds for host paths as well as Windows
// paths.
QTreeWidgetItem* FolderDialog::childNamed(QTreeWidgetItem* parent, const std::string& name)
{
    fillChildren(parent);
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (child->text(0).toStdString() == name)
            return child;
        if (!found && files::sameNameIgnoringCase(child->text(0).toStdString(), name))
            found = child;
    }
    return found;
}

bool FolderDialog::selectFolder(const std::string& path)
{
    if (path.empty())
        return false;
    QTreeWidgetItem* item = nullptr;
    std::vector<std::string> parts;
    if (paths_.hasPrefix()) {
        if (path.size() < 2 || path[1] != ':')
            return false;
        // Clearing this bit turns an ASCII lower-case letter into upper case, 'c' (0x63) into 'C'
        // (0x43), to match the drive labels.
        char letter = static_cast<char>(path[0] & ~0x20);
        for (int i = 0; i < tree_->topLevelItemCount() && !item; ++i)
            if (tree_->topLevelItem(i)->text(0).toStdString() == std::string{letter, ':'})
                item = tree_->topLevelItem(i);
        parts = splitPath(path.substr(2), '\\');
    } else {
        if (path.front() != '/' || tree_->topLevelItemCount() == 0)
            return false;
        item = tree_->topLevelItem(0);
        parts = splitPath(path, '/');
    }
    for (const std::string& part : parts) {
        if (!item)
            break;
        // "." stays where it is. ".." and other names with a leading dot are not in the tree, so a
        // path through them ends with no item and the old selection stays.
        item = part == "." ? item : childNamed(item, part);
    }
    if (!item)
        return false;
    // Opens the ancestors only, so the folder becomes visible but is not itself expanded.
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
    return true;
}

void FolderDialog::enableOK(bool enabled)
{
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(enabled);
}

void FolderDialog::setStatusText(const std::string& text)
{
    status_->setText(QString::fromStdString(text));
}

std::string FolderDialog::selectedPath() const
{
    QTreeWidgetItem* item = tree_->currentItem();
    return item ? pathOf(item) : std::string();
}

std::string FolderDialog::pathOf(const QTreeWidgetItem* item) const
{
    return item->data(0, kPathRole).toString().toStdString();
}

bool FolderDialog::okEnabled() const
{
    return buttons_->button(QDialogButtonBox::Ok)->isEnabled();
}

QString FolderDialog::statusText() const
{
    return status_->text();
}

void FolderDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (initialized_)
        return;
    // Set before the handler runs, so showing the dialog again, even from within the handler, does
    // not announce it a second time.
    initialized_ = true;
    if (notify_)
        notify_(*this, true, {});
}

void FolderDialog::selectionChanged(QTreeWidgetItem* item)
{
    // The dialog's own say on OK: off without a selection or when folders are not what is
    // sought, on with the first selection; after that only the caller's handler changes it.
    if (!item || !options_.foldersSelectable) {
        enableOK(false);
    } else if (!selectedOnce_) {
        enableOK(true);
        selectedOnce_ = true;
    }
    if (notify_)
        notify_(*this, false, item ? pathOf(item) : std::string());
}

}  // namespace vexil::installer
