/*
 * Drives TFolderBrowser and its FolderDialog through real modal runs, mostly on a fixture Wine
 * prefix. Execute returns only after the dialog has closed, so a test first queues its checks with
 * whenDialogOpens, then calls Execute, and afterwards reads Folder(). The tests cover the path
 * that comes back, what cancel keeps, and how flags and the change handler steer the OK button and
 * the status line.
 */
#include "FolderBrowser.h"
#include "folder_dialog.h"

#include <QLabel>
#include <QObject>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <vexil/testing/app_environment.h>
#include <vexil/testing/test_prefix.h>

#include <gtest/gtest.h>

using namespace vexil;
using namespace vexil::installer;
namespace fs = std::filesystem;
using namespace vexil::testing;

namespace {

// Runs `act` on the dialog once Execute has opened it; `act` must close it.
void whenDialogOpens(TFolderBrowser& browser, std::function<void(FolderDialog&)> act)
{
    // A zero timer fires only once an event loop runs, here the one inside Execute, so this has to
    // be called before Execute. The browser is captured by reference and must still exist when the
    // timer fires; act is copied because this function has returned by then.
    QTimer::singleShot(0, [&browser, act] {
        FolderDialog* dialog = browser.activeDialog();
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

class FolderBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Paths are relative to the prefix's drive_c: these two files create C:\Kit\Source and
        // C:\Jedi.
        prefix.addFile("Kit/Source/VexilRegister.pas");
        prefix.addFile("Jedi/DirectDraw.pas");
        owner = std::make_unique<QWidget>();
    }

    ScriptedMessages messages;  // the application, with no person to answer its boxes
    TestPrefix prefix;
    // Declared last, so it is destroyed first, while the application that messages stands for
    // still exists; a QWidget needs one for its whole life.
    std::unique_ptr<QWidget> owner;
};

TEST_F(FolderBrowserTest, NeedsAWidgetAsOwnerAndStartsWithItsDefaults)
{
    QObject notAWidget;
    try {
        TFolderBrowser browser(&notAWidget);
        ADD_FAILURE() << "made without a widget";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "I need WinControl!!!");
    }
    // A constructor that throws must not leave a half-made child in the owner's list, which the
    // owner would later delete.
    EXPECT_TRUE(notAWidget.children().isEmpty());

    auto* browser = new TFolderBrowser(owner.get());
    EXPECT_EQ(browser->parent(), owner.get()) << "the owner frees it";
    EXPECT_EQ(browser->OwnerHandle(), owner.get());
    EXPECT_EQ(browser->Title(), "Select folder");
    EXPECT_TRUE(browser->BrowseFlags().empty());
    EXPECT_EQ(browser->Folder(), "");
}

TEST(BrowseFlags, SelectTheShellDialogsFlags)
{
    EXPECT_EQ(browseInfoFlags({}), 0u);
    EXPECT_EQ(browseInfoFlags({TBrowseFlag::bfComputersOnly}), 0x1000u);
    EXPECT_EQ(browseInfoFlags({TBrowseFlag::bfPrintersOnly}), 0x2000u);
    EXPECT_EQ(browseInfoFlags({TBrowseFlag::bfDirsOnly}), 0x0001u);
    EXPECT_EQ(browseInfoFlags({TBrowseFlag::bfStatusText}), 0x0004u);
    EXPECT_EQ(browseInfoFlags({TBrowseFlag::bfDirsOnly, TBrowseFlag::bfStatusText}), 0x0005u);
    // bits() is the set's own numbering, not the shell's: bfStatusText is bit 3, so 1 << 3 = 8,
    // while browseInfoFlags turns the same member into 0x0004.
    EXPECT_EQ(TBrowseFlags({TBrowseFlag::bfStatusText}).bits(), 8u) << "one bit per member, in order";
}

TEST_F(FolderBrowserTest, OpensOnTheStartFolderAndReturnsTheChosenWindowsPath)
{
    TFolderBrowser browser(owner.get());
    browser.setPaths(files::PathMapper(prefix.path(), files::PrefixArch::win64));
    const std::string title = "Select Vexil source path " + std::string(300, 'x');
    browser.setTitle(title);
    // The case differs from the folders on disk on purpose: the dialog finds the folder anyway and
    // reports it as it is spelled there, C:\Kit\Source.
    browser.setFolder("c:\\KIT\\source");
    std::string selectedAtOpen;
    whenDialogOpens(browser, [&](FolderDialog& dialog) {
        selectedAtOpen = dialog.selectedPath();
        EXPECT_EQ(dialog.titleLabel()->text().toStdString(), title) << "a long title is passed whole";
        EXPECT_LT(dialog.titleLabel()->y(), dialog.tree()->y());
        EXPECT_FALSE(dialog.statusLabel()->isVisibleTo(&dialog));
        ASSERT_GE(dialog.tree()->topLevelItemCount(), 2);
        EXPECT_EQ(dialog.tree()->topLevelItem(0)->text(0), "C:");
        EXPECT_EQ(dialog.tree()->topLevelItem(1)->text(0), "Z:");
        EXPECT_TRUE(dialog.okEnabled());
        dialog.accept();
    });
    ASSERT_TRUE(browser.Execute());
    EXPECT_EQ(selectedAtOpen, "C:\\Kit\\Source");
    EXPECT_EQ(browser.Folder(), "C:\\Kit\\Source");

    whenDialogOpens(browser, [](FolderDialog& dialog) {
        ASSERT_TRUE(dialog.selectFolder("C:\\"));
        dialog.reject();
    });
    EXPECT_FALSE(browser.Execute());
    EXPECT_EQ(browser.Folder(), "C:\\Kit\\Source") << "cancel leaves the folder";

    // A start folder that does not exist is not an error: the dialog opens with nothing selected
    // and OK disabled, and a folder picked afterwards is still returned.
    browser.setFolder("C:\\No\\Such\\Folder");
    whenDialogOpens(browser, [](FolderDialog& dialog) {
        EXPECT_EQ(dialog.selectedPath(), "");
        EXPECT_FALSE(dialog.okEnabled());
        ASSERT_TRUE(dialog.selectFolder("c:\\jedi"));
        dialog.accept();
    });
    ASSERT_TRUE(browser.Execute());
    EXPECT_EQ(browser.Folder(), "C:\\Jedi");
}

TEST_F(FolderBrowserTest, HandlerControlsTheOkButtonAndTheStatusLine)
{
    TFolderBrowser browser(owner.get());
    browser.setPaths(files::PathMapper(prefix.path(), files::PrefixArch::win64));
    browser.setBrowseFlags({TBrowseFlag::bfStatusText});
    std::vector<std::string> seen;
    // Captured by reference, so a value written while the dialog is open changes the handler's
    // next answer.
    int enableAgain = -1;
    browser.setOnChangeFolder([&](const std::string& folder, int& EnabledOK, std::string& StatusText) {
        // Both values arrive neutral on each call, whatever the previous call left in them.
        EXPECT_EQ(EnabledOK, -1);
        EXPECT_EQ(StatusText, "");
        seen.push_back(folder);
        if (folder == "C:\\Jedi") {
            EnabledOK = 0;
            StatusText = "No kit in " + folder;
        } else {
            EnabledOK = enableAgain;
        }
    });
    browser.setFolder("C:\\Jedi");
    whenDialogOpens(browser, [&](FolderDialog& dialog) {
        EXPECT_TRUE(dialog.statusLabel()->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.okEnabled());
        EXPECT_EQ(dialog.statusText(), "No kit in C:\\Jedi");
        // -1 sends nothing: the button stays grey and the status line stays.
        dialog.selectFolder("C:\\Kit");
        EXPECT_FALSE(dialog.okEnabled());
        EXPECT_EQ(dialog.statusText(), "No kit in C:\\Jedi");
        enableAgain = 1;
        dialog.selectFolder("C:\\Kit\\Source");
        EXPECT_TRUE(dialog.okEnabled());
        dialog.accept();
    });
    ASSERT_TRUE(browser.Execute());
    // Three selections, three calls: selecting the start folder counts as the first.
    EXPECT_EQ(seen, (std::vector<std::string>{"C:\\Jedi", "C:\\Kit", "C:\\Kit\\Source"}));
}

TEST_F(FolderBrowserTest, WithoutAPrefixBrowsesTheHostFileSystem)
{
    TFolderBrowser browser(owner.get());
    // Canonical, because the result is compared as a string and a symbolic link in the path could
    // spell the same folder differently.
    const fs::path folder = fs::canonical(prefix.path() / "drive_c/Kit");
    browser.setFolder(folder.string());
    whenDialogOpens(browser, [](FolderDialog& dialog) {
        ASSERT_EQ(dialog.tree()->topLevelItemCount(), 1);
        EXPECT_EQ(dialog.tree()->topLevelItem(0)->text(0), "/");
        dialog.accept();
    });
    ASSERT_TRUE(browser.Execute());
    EXPECT_EQ(browser.Folder(), folder.string());
}

TEST_F(FolderBrowserTest, ComputersOrPrintersOnlyOffersNothingAmongFolders)
{
    TFolderBrowser browser(owner.get());
    browser.setPaths(files::PathMapper(prefix.path(), files::PrefixArch::win64));
    browser.setBrowseFlags({TBrowseFlag::bfComputersOnly});
    browser.setFolder("C:\\Kit");
    whenDialogOpens(browser, [](FolderDialog& dialog) {
        // The start folder is still found and selected; just OK is withheld.
        EXPECT_EQ(dialog.selectedPath(), "C:\\Kit");
        EXPECT_FALSE(dialog.okEnabled());
        dialog.reject();
    });
    EXPECT_FALSE(browser.Execute());
}

}  // namespace
