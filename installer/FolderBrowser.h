#pragma once

#include <vexil/files/path_mapper.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

class QWidget;

namespace vexil::installer {

class FolderDialog;

enum class TBrowseFlag { bfComputersOnly, bfPrintersOnly, bfDirsOnly, bfStatusText };

// A set of TBrowseFlag, one bit per member in declaration order.
class TBrowseFlags {
public:
    TBrowseFlags() = default;
    TBrowseFlags(std::initializer_list<TBrowseFlag> flags)
    {
        for (TBrowseFlag flag : flags)
            bits_ |= bit(flag);
    }
    bool contains(TBrowseFlag flag) const { return (bits_ & bit(flag)) != 0; }
    bool empty() const { return bits_ == 0; }
    unsigned bits() const { return bits_; }
    bool operator==(const TBrowseFlags&) const = default;

private:
    static unsigned bit(TBrowseFlag flag) { return 1u << static_cast<unsigned>(flag); }
    unsigned bits_ = 0;
};

// The shell dialog's flags that a set selects, added together.
unsigned browseInfoFlags(TBrowseFlags flags);

// Folder: the selected folder's path; EnabledOK: -1 leaves the OK button as it is, 0 disables
// it, anything else enables it; StatusText: a non-empty text replaces the status line.
using TFolderChangeEvent = std::function<void(const std::string& Folder, int& EnabledOK, std::string& StatusText)>;

// Puts the folder selection dialog at a form's disposal: set Title and Folder, call Execute,
// read back Folder. Owned by the form it sits on. The dialog's tree shows the drives of the
// Wine prefix given with setPaths (Windows paths), or the host file system without one.
class TFolderBrowser : public QObject {
    Q_OBJECT
public:
    // The owner must be a widget; otherwise "I need WinControl!!!" is thrown and no
    // component results.
    explicit TFolderBrowser(QObject* AOwner);

    TBrowseFlags BrowseFlags() const { return browseFlags_; }
    void setBrowseFlags(TBrowseFlags flags) { browseFlags_ = flags; }
    const std::string& Folder() const { return folder_; }
    void setFolder(const std::string& folder) { folder_ = folder; }
    const std::string& Title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    const TFolderChangeEvent& OnChangeFolder() const { return onChangeFolder_; }
    void setOnChangeFolder(TFolderChangeEvent handler) { onChangeFolder_ = std::move(handler); }
    QWidget* OwnerHandle() const { return ownerHandle_; }

    void setPaths(files::PathMapper paths) { paths_ = std::move(paths); }
    const files::PathMapper& paths() const { return paths_; }

    // Shows the dialog modally over the owner. True: the user chose a folder, now in Folder.
    // False: cancelled, Folder unchanged.
    bool Execute();

    // The dialog while Execute shows it (for tests that answer it).
    FolderDialog* activeDialog() const;

private:
    TBrowseFlags browseFlags_;
    std::string folder_;
    std::string title_;
    TFolderChangeEvent onChangeFolder_;
    QWidget* ownerHandle_ = nullptr;
    files::PathMapper paths_;
    QPointer<FolderDialog> active_;
};

}  // namespace vexil::installer
