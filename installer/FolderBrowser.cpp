/*
 * Runs a modal folder dialog for an owning widget and keeps the chosen path. Execute turns the
 * flag set into dialog options and copies the start folder and change handler into file-level
 * variables. While the dialog is open, its events pass through BrowseCallback, which reads those
 * variables and applies the handler's answers to the dialog.
 */
#include "FolderBrowser.h"

#include "folder_dialog.h"

#include <QWidget>

#include <stdexcept>

namespace vexil::installer {

namespace {

// The shell dialog's flag values.
constexpr unsigned BIF_RETURNONLYFSDIRS = 0x0001;
constexpr unsigned BIF_STATUSTEXT = 0x0004;
constexpr unsigned BIF_BROWSEFORCOMPUTER = 0x1000;
constexpr unsigned BIF_BROWSEFORPRINTER = 0x2000;

constexpr size_t kMaxPath = 260;

// Shared by all browsers and read by the dialog callback; the dialog is modal, so one at a time.
std::string StartFolder;
TFolderChangeEvent ChangeHandler;

enum class BrowseMessage { BFFM_INITIALIZED = 1, BFFM_SELCHANGED = 2 };

// Called from the constructor's initializer for QObject, so a null or non-widget owner throws
// before any member exists.
QObject* requireWidget(QObject* owner)
{
    if (!qobject_cast<QWidget*>(owner))
        throw std::runtime_error("I need WinControl!!!");
    return owner;
}

int BrowseCallback(FolderDialog& Wnd, BrowseMessage uMsg, const std::string& itemPath)
{
    switch (uMsg) {
    case BrowseMessage::BFFM_INITIALIZED:
        Wnd.selectFolder(StartFolder.substr(0, kMaxPath));
        break;
    case BrowseMessage::BFFM_SELCHANGED: {
        int EnabledOK = -1;
        std::string StatusText;
        // An empty path skips the handler, which leaves the OK button and status line as they
        // were.
        if (ChangeHandler && !itemPath.empty())
            ChangeHandler(itemPath, EnabledOK, StatusText);
        if (EnabledOK != -1)
            Wnd.enableOK(EnabledOK != 0);
        if (!StatusText.empty())
            Wnd.setStatusText(StatusText);
        break;
    }
    }
    return 0;
}

}  // namespace

// Each flag has its own bit and is added at most once, so the sum acts like an OR: printers with
// status text give 0x2000 + 0x0004 = 0x2004.
unsigned browseInfoFlags(TBrowseFlags flags)
{
    unsigned result = 0;
    if (flags.contains(TBrowseFlag::bfComputersOnly))
        result += BIF_BROWSEFORCOMPUTER;
    if (flags.contains(TBrowseFlag::bfPrintersOnly))
        result += BIF_BROWSEFORPRINTER;
    if (flags.contains(TBrowseFlag::bfDirsOnly))
        result += BIF_RETURNONLYFSDIRS;
    if (flags.contains(TBrowseFlag::bfStatusText))
        result += BIF_STATUSTEXT;
    return result;
}

TFolderBrowser::TFolderBrowser(QObject* AOwner)
    : QObject(requireWidget(AOwner)), title_("Select folder"), ownerHandle_(qobject_cast<QWidget*>(AOwner))
{
}

FolderDialog* TFolderBrowser::activeDialog() const
{
    return active_;
}

bool TFolderBrowser::Execute()
{
    const unsigned flags = browseInfoFlags(browseFlags_);
    FolderDialog::Options options;
    options.title = title_;
    options.showStatus = (flags & BIF_STATUSTEXT) != 0;
    // The tree holds folders only: a dialog for computers or printers offers nothing to choose.
    options.foldersSelectable = (flags & (BIF_BROWSEFORCOMPUTER | BIF_BROWSEFORPRINTER)) == 0;

    // Both copies must be in place before the dialog exists, since its callback reads them.
    StartFolder = folder_;
    ChangeHandler = onChangeFolder_;
    FolderDialog dialog(
        ownerHandle_ ? ownerHandle_->window() : nullptr, paths_, options,
        [](FolderDialog& wnd, bool initialized, const std::string& path) {
            BrowseCallback(wnd, initialized ? BrowseMessage::BFFM_INITIALIZED : BrowseMessage::BFFM_SELCHANGED, path);
        });
    active_ = &dialog;
    // Accepting with no folder selected counts as cancelling, so folder_ keeps its old value.
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedPath().empty();
    active_ = nullptr;
    // Dropping the copy releases whatever the handler captured.
    ChangeHandler = nullptr;
    if (!chosen)
        return false;
    folder_ = dialog.selectedPath();
    return true;
}

}  // namespace vexil::installer
