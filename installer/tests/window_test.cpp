/*
 * Drives the installer's main window against a throwaway Wine prefix and checks what it shows,
 * writes and asks. A fixture lays out the kit files, the registry hives and the program folder,
 * window() builds the form on them, and a message recorder keeps the boxes in the order they
 * appear. The form reads its settings while it is built and saves them when it is destroyed, so
 * settings must be written before window() is called, and form.reset() stands for closing the
 * window. Button handlers run synchronously, so the memo, the messages and the copied files can be
 * checked right after a click.
 */
#include "folder_dialog.h"
#include "frmMain.h"
#include "ui_frmMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <vexil/testing/app_environment.h>
#include <vexil/testing/temp_dir.h>
#include <vexil/testing/test_prefix.h>

#include <gtest/gtest.h>

using namespace vexil;
using namespace vexil::installer;
namespace fs = std::filesystem;
using namespace vexil::testing;

namespace {

// Content given to DirectMusic.pas in Kit/directx8, the folder the tests use as their usable
// DirectX JEDI path.
const std::string kMarker = "ppSegmentState: PIDirectMusicSegmentState";

// Compared line by line and exactly, so the trailing spaces count. The last empty entry stands for
// the line break after "Greets,". Several tests also use this text as proof that a click logged
// nothing: the memo still holds the welcome.
const std::vector<std::string> kWelcome = {
    "Welcome to Vexil Installer!",
    "",
    "Vexil Installer will prepare your installed Delphi versions for Vexil components. A lot of users ",
    "experienced conflicts with different versions of the JEDI DirectX headers and with DelphiX and ",
    "Developer Express components. This installer does not remove any files, but it will modify the ",
    "installed packages in Delphi and change Delphi's Library and Search paths to make sure no conflicts ",
    "will appear with Vexil. This does mean that you will be using the Vexil-fixed JEDI DirectX 8 ",
    "headers after this installation and that you will not be able to use DelphiX anymore (unless you ",
    "re-install it in Delphi ofcourse).",
    "",
    "Make sure Delphi is NOT running in the background! Press the 'Preview' button to see what Vexil ",
    "Installer WOULD do, press the 'Go!' button to perform the actual changes.",
    "",
    "When done, install the Vexil package the regular way in Delphi",
    "",
    "Greets,",
    "",
};

// Splits the memo's plain text at line breaks and keeps empty lines: "a\n\nb" gives three entries.
// An empty memo gives one empty string, so back() can be called on the result.
std::vector<std::string> lines(const QTextEdit* memo)
{
    std::vector<std::string> result;
    for (const QString& line : memo->toPlainText().split('\n'))
        result.push_back(line.toStdString());
    return result;
}

// Reads the document-wide default, not the format of a single paragraph. The mask drops the
// vertical bits, so the result can be compared directly with Qt::AlignLeft or Qt::AlignHCenter.
Qt::Alignment alignment(const QTextEdit* memo)
{
    return memo->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask;
}

// A new fixture is built for each test, so files, hives and recorded messages do not carry over. A
// form is a local of the test body and is therefore destroyed, with its save, while the prefix and
// the message recorder still exist.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program lies outside drive_c, which is why its folder gets a Z: path. Its folder is
        // created here, the executable itself is not.
        program = prefix.root() / "bin/VexilInstaller";
        fs::create_directories(program.parent_path());
        // Makes C:\Kit\Source pass as the Vexil path: the check looks for this file name.
        prefix.addFile("Kit/Source/VexilRegister.pas");
        prefix.addFile("Kit/directx8/DirectMusic.pas", kMarker);
        // C:\Jedi has no VexilRegister.pas, so the tests can use it as a Vexil path that is
        // rejected. It is also the old headers folder in the Search Path below.
        prefix.addFile("Jedi/DirectDraw.pas");
        HiveText machine("REGISTRY\\Machine", "win64");
        // In a win64 prefix a 32-bit program's machine keys lie under Wow6432Node, so the Delphi
        // installation has to be placed there to be found.
        machine.key("Software\\Wow6432Node\\Borland\\Delphi\\7.0").str("RootDir", "C:\\D7");
        HiveText user("REGISTRY\\User\\S-1-5-21-0-0-0-1000", "win64");
        // The tags in the package name show that the memo logs registry text literally: rendered
        // as rich text, they would vanish from the plain text that lines() returns.
        user.key("Software\\Borland\\Delphi\\7.0\\Known Packages").str("C:\\x.bpl", "DelphiX <b>bold</b> 7");
        user.key("Software\\Borland\\Delphi\\7.0\\Library").str("Search Path", "C:\\Jedi");
        prefix.writeHives(machine.text(), user.text());
    }

    // Builds the form with settings beside the program unless `places` says otherwise. Also fills
    // programFolder, which stays empty until the first call. The registry is handed over as a
    // callback, so the prefix is opened whenever the form asks for it, not here.
    std::unique_ptr<TfrmMain> window(SettingsPlaces places = {})
    {
        files::FileSystem files(files::PathMapper(prefix.path(), files::PrefixArch::win64), program);
        // The program's folder as a Windows path with its final backslash, so that tests can
        // append "directx8" directly.
        programFolder = files.programFolder();
        return std::make_unique<TfrmMain>(Services{files,
                                                   [this](registry::Access access) {
                                                       return registry::WinePrefixStore::open(prefix.path(), access,
                                                                                              prefix.places());
                                                   },
                                                   std::move(places)});
    }

    // Replaces the settings file beside the program, in the same CRLF layout the form saves. Has
    // no effect on a form that is already built.
    void writeSettings(const std::string& vexil, const std::string& directX)
    {
        writeFile(program.parent_path() / "VexilInstaller.ini",
                  "[Paths]\r\nVexil=" + vexil + "\r\nDirectX=" + directX + "\r\n");
    }

    // Collects messages over the whole test. Expected counts therefore include earlier steps
    // unless clear() is called in between.
    ScriptedMessages messages;
    TestPrefix prefix;
    fs::path program;
    std::string programFolder;
};

TEST_F(WindowTest, FormMatchesItsDeclaration)
{
    auto form = window();
    EXPECT_EQ(form->windowTitle(), "Vexil Installer");
    EXPECT_EQ(form->size(), QSize(507, 365));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "the window cannot be resized";
    EXPECT_EQ(form->pos(), QPoint(214, 125));
    EXPECT_EQ(form->font().family(), "Tahoma");
    EXPECT_EQ(form->font().pointSize(), 8);
    const QList<QSize> iconSizes = form->windowIcon().availableSizes();
    EXPECT_TRUE(iconSizes.contains(QSize(32, 32)) && iconSizes.contains(QSize(16, 16)));

    // Rectangles are x, y, width, height. The memo leaves 8 pixels on both sides of the 507 wide
    // window (8 + 491 + 8), and "Go!" ends exactly at its bottom edge (340 + 25 = 365). An empty
    // text marks a control whose text is not compared.
    struct Control {
        QWidget* widget;
        QRect geometry;
        QString text;
    } controls[] = {
        {form->ui().memoLog, {8, 8, 491, 241}, {}},
        {form->ui().Label1, {8, 256, 98, 17}, "Vexil source path:"},
        {form->ui().edVexil, {112, 256, 369, 21}, {}},
        {form->ui().btVexil, {480, 256, 23, 22}, "..."},
        {form->ui().Label2, {8, 280, 98, 17}, "DirectX JEDI path:"},
        {form->ui().edDirectX, {112, 280, 369, 21}, {}},
        {form->ui().btDirectX, {480, 280, 23, 22}, "..."},
        {form->ui().btGo, {8, 309, 491, 25}, "Preview!"},
        {form->ui().btGoForReal, {8, 340, 491, 25}, "Go!"},
    };
    // Tool buttons and push buttons both pass through the QAbstractButton branch; the memo and the
    // edits match neither cast and have only their geometry checked.
    for (const Control& c : controls) {
        EXPECT_EQ(c.widget->geometry(), c.geometry) << c.widget->objectName().toStdString();
        if (auto* label = qobject_cast<QLabel*>(c.widget)) {
            EXPECT_EQ(label->text(), c.text);
            EXPECT_TRUE(label->alignment() & Qt::AlignVCenter);
        } else if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.text);
        }
    }
    // Being the default button is what lets Enter in another control start the preview.
    EXPECT_TRUE(form->ui().btGo->isDefault());
    EXPECT_TRUE(form->ui().edVexil->isReadOnly() && form->ui().edDirectX->isReadOnly());
    EXPECT_FALSE(form->ui().memoLog->isReadOnly());
    // Only the two push buttons take the focus with Tab, "Preview!" first.
    for (QWidget* w : {static_cast<QWidget*>(form->ui().memoLog), static_cast<QWidget*>(form->ui().edVexil),
                       static_cast<QWidget*>(form->ui().edDirectX), static_cast<QWidget*>(form->ui().btVexil),
                       static_cast<QWidget*>(form->ui().btDirectX)})
        EXPECT_FALSE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
    EXPECT_EQ(form->ui().btGo->nextInFocusChain(), form->ui().btGoForReal);

    EXPECT_EQ(lines(form->ui().memoLog), kWelcome);
    EXPECT_EQ(alignment(form->ui().memoLog), Qt::AlignHCenter);
    EXPECT_EQ(form->dlgFolder().Title(), "Select folder");
    EXPECT_TRUE(form->dlgFolder().BrowseFlags().empty());
}

// Which font is installed decides whether the text fits, so both outcomes are accepted, each with
// its matching scroll bar state.
TEST_F(WindowTest, TheWholeWelcomeTextCanBeReadWhateverFaceStandsIn)
{
    auto form = window();
    form->show();
    // Lets the show and layout events run first; before them the heights and the scroll bar's
    // state need not be final.
    QCoreApplication::processEvents();
    QScrollBar* bar = form->ui().memoLog->verticalScrollBar();
    const double textHeight = form->ui().memoLog->document()->size().height();
    const int shownHeight = form->ui().memoLog->viewport()->height();
    if (textHeight > shownHeight) {
        EXPECT_TRUE(bar->isVisible()) << "the lines below the memo can be scrolled to";
        EXPECT_GT(bar->maximum(), 0);
    } else {
        EXPECT_FALSE(bar->isVisible()) << "no scroll bar where the text fits";
    }
    EXPECT_EQ(form->ui().memoLog->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << "long lines wrap";
}

TEST_F(WindowTest, DefaultsWithoutSettingsAndSavesBothFoldersAtClose)
{
    auto form = window();
    EXPECT_EQ(programFolder.substr(0, 3), "Z:\\");
    EXPECT_EQ(programFolder.back(), '\\');
    EXPECT_EQ(form->ui().edVexil->text().toStdString(), programFolder);
    EXPECT_EQ(form->ui().edDirectX->text().toStdString(), programFolder + "directx8");
    EXPECT_EQ(form->settingsFile(), program.parent_path() / "VexilInstaller.ini");
    // Building the form must not create the file; the save belongs to the close that follows.
    EXPECT_FALSE(fs::exists(form->settingsFile()));
    form.reset();
    EXPECT_EQ(readFile(program.parent_path() / "VexilInstaller.ini"),
              "[Paths]\r\nVexil=" + programFolder + "\r\nDirectX=" + programFolder + "directx8\r\n");

    // A folder that does not exist is still shown as stored, without a message: paths are checked
    // when they are used or chosen, not when they are loaded.
    writeSettings("C:\\Kit\\Source", "C:\\Nowhere");
    form = window();
    EXPECT_EQ(form->ui().edVexil->text(), "C:\\Kit\\Source");
    EXPECT_EQ(form->ui().edDirectX->text(), "C:\\Nowhere") << "not checked at start";
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(WindowTest, UnwritableSettingsAreReportedAndTheWindowClosesAnyway)
{
    // A folder of the same name makes the write fail whatever rights the user has.
    fs::create_directories(program.parent_path() / "VexilInstaller.ini");  // a folder in the way
    auto form = window();
    form.reset();
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text,
              "Unable to write to " + (program.parent_path() / "VexilInstaller.ini").string());
    EXPECT_EQ(messages->shown()[0].icon, app::MessageIcon::error);
    EXPECT_EQ(messages->shown()[0].caption, app::Application::instance().title());
}

TEST_F(WindowTest, ReadOnlySettingsStayAsTheyWereAndTheFailureIsReported)
{
    // Read-only for root too, as CI runs: a file that could not be overwritten is not replaced.
    const fs::path settings = program.parent_path() / "VexilInstaller.ini";
    writeSettings("C:\\Kit\\Source", "C:\\Kit\\directx8");
    const std::string before = readFile(settings);
    fs::permissions(settings, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto form = window();
    // The save must have something different to write; with unchanged paths, an overwritten file
    // would look the same as an untouched one.
    form->ui().edVexil->setText("C:\\Elsewhere");
    form.reset();
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text, "Unable to write to " + settings.string());
    EXPECT_EQ(readFile(settings), before);
    // rfind with position 0 is a starts-with test: it gives 0 for a name beginning with the prefix
    // and npos otherwise.
    for (const auto& entry : fs::directory_iterator(program.parent_path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".VexilInstaller.ini", 0), std::string::npos)
            << "a temporary file was left behind: " << entry.path();
}

TEST_F(WindowTest, AProgramFolderThatCannotBeWrittenKeepsTheSettingsInTheUsersConfigFolder)
{
    TempDir config;
    std::vector<fs::path> asked;
    // The first callback answers whether a folder can be written and records what it was asked;
    // the second supplies the user's configuration folder. Answering false makes the form use that
    // folder, with a "vexil" subfolder.
    const SettingsPlaces installed{[&](const fs::path& folder) {
                                       asked.push_back(folder);
                                       return false;
                                   },
                                   [&] { return config.path(); }};
    const fs::path file = config / "vexil/VexilInstaller.ini";

    // First start: the defaults; the close creates the folder and the file there, nothing beside the program.
    auto form = window(installed);
    EXPECT_EQ(asked, std::vector<fs::path>{program.parent_path()});
    EXPECT_EQ(form->settingsFile(), file);
    EXPECT_EQ(form->ui().edVexil->text().toStdString(), programFolder);
    form.reset();
    EXPECT_TRUE(messages->shown().empty()) << "no \"Unable to write to ...\"";
    EXPECT_EQ(readFile(file), "[Paths]\r\nVexil=" + programFolder + "\r\nDirectX=" + programFolder + "directx8\r\n");
    EXPECT_FALSE(fs::exists(program.parent_path() / "VexilInstaller.ini"));

    // The next start reads it from there, and a file beside the program is not looked at.
    writeFile(file, "[Paths]\r\nVexil=C:\\Kit\\Source\r\nDirectX=C:\\Kit\\directx8\r\n");
    writeSettings("C:\\Beside", "C:\\Beside");
    form = window(installed);
    EXPECT_EQ(form->ui().edVexil->text(), "C:\\Kit\\Source");
    EXPECT_EQ(form->ui().edDirectX->text(), "C:\\Kit\\directx8");
    form.reset();
    // The close saved to the configuration folder, so the file beside the program keeps its own
    // values.
    EXPECT_EQ(readFile(program.parent_path() / "VexilInstaller.ini"),
              "[Paths]\r\nVexil=C:\\Beside\r\nDirectX=C:\\Beside\r\n");

    // A configuration folder that cannot take the file is reported with the file's path.
    fs::remove_all(config / "vexil");
    // A plain file named "vexil" prevents the subfolder from being created.
    writeFile(config / "vexil", "a file in the way");
    // The form is built and destroyed in one statement, so this is a start followed at once by a
    // close.
    window(installed).reset();
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text, "Unable to write to " + file.string());
}

TEST_F(WindowTest, EnterRunsThePreviewWhichNeverAsks)
{
    writeSettings("C:\\Kit\\Source\\", "C:\\Kit\\directx8");
    // Paths given to addFile start at drive_c, so "../../bin" climbs out of the prefix to the
    // program's folder. The existence check below confirms that. With the library present, a
    // missing question can be put down to the preview itself.
    prefix.addFile("../../bin/DLLs/D3DX81ab.dll");
    auto form = window();
    ASSERT_TRUE(fs::exists(program.parent_path() / "DLLs/D3DX81ab.dll"));
    // The key goes to a read-only edit, not to a button, so the preview starts through the default
    // button.
    QTest::keyClick(form->ui().edVexil, Qt::Key_Return);
    // The Search Path entry was stored as C:\Jedi and is logged with a final backslash.
    EXPECT_EQ(lines(form->ui().memoLog),
              (std::vector<std::string>{
                  "Delphi 7 installation found in C:\\D7",
                  "DelphiX package \"DelphiX <b>bold</b> 7\" found. Would be removed from Delphi.",
                  "New Vexil and DirectX JEDI paths would be added to Delphi Library path",
                  "DirectX JEDI search path \"C:\\Jedi\\\" found. Delphi config would be adjusted.",
                  "New Vexil and DirectX JEDI paths would be added to Delphi Search path",
                  "",
                  "All done.",
              }));
    EXPECT_EQ(alignment(form->ui().memoLog), Qt::AlignLeft);
    EXPECT_TRUE(messages->shown().empty()) << "no question, not even about the libraries";
}

TEST_F(WindowTest, GoAfterAFailedCheckStillOffersTheLibraries)
{
    writeSettings("C:\\Jedi", "C:\\Kit\\directx8");
    prefix.addFile("../../bin/DLLs/D3DX81ab.dll", "d3dx");
    prefix.addFile("../../bin/DLLs/MPPSDK.dll", "mppsdk");
    auto form = window();
    form->btGoForRealClick(form->ui().btGoForReal);
    // The rejected path comes first, then the offer: a failed check stops the run but not the
    // copying. No answer is queued here, and the files found below show that the offer then counts
    // as accepted.
    ASSERT_EQ(messages->shown().size(), 2u);
    EXPECT_EQ(messages->shown()[0].text, "Incorrect Vexil path specified: VexilRegister.pas not found!");
    const app::MessageRequest& offer = messages->shown()[1];
    EXPECT_EQ(offer.text, "Do you want to copy the needed DLLs to your System32 directory now?");
    EXPECT_EQ(offer.caption, "Confirm");
    EXPECT_EQ(offer.icon, app::MessageIcon::question);
    EXPECT_EQ(offer.buttons, app::MessageButtons::yesNo);
    EXPECT_EQ(lines(form->ui().memoLog), kWelcome);
    // A 32-bit program's System32 in a 64-bit prefix.
    EXPECT_EQ(readFile(prefix.path() / "drive_c/windows/syswow64/D3DX81ab.dll"), "d3dx");
    EXPECT_EQ(readFile(prefix.path() / "drive_c/windows/syswow64/MPPSDK.dll"), "mppsdk");

    messages->clear();
    // Answers are used up in order, one per message, so the check's message needs its own entry
    // before the "no" can reach the offer.
    messages->queue(app::MessageAnswer::ok);  // the check's message
    messages->queue(app::MessageAnswer::no);
    // Removed so that a copy made in spite of the "no" would show up as this file returning.
    fs::remove(prefix.path() / "drive_c/windows/syswow64/MPPSDK.dll");
    form->btGoForRealClick(form->ui().btGoForReal);
    EXPECT_EQ(messages->shown().size(), 2u);
    EXPECT_FALSE(fs::exists(prefix.path() / "drive_c/windows/syswow64/MPPSDK.dll")) << "No copies nothing";
}

// MPPSDK.dll alone does not trigger the offer; D3DX81ab.dll has to be there as well, and without
// it nothing is copied.
TEST_F(WindowTest, WithoutD3DXThereIsNoQuestion)
{
    writeSettings("C:\\Kit\\Source\\", "C:\\Kit\\directx8");
    prefix.addFile("../../bin/DLLs/MPPSDK.dll");
    auto form = window();
    form->btGoForRealClick(form->ui().btGoForReal);
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].caption, "Confirm") << "only the run's own question";
    EXPECT_EQ(lines(form->ui().memoLog).back(), "All done.");
    EXPECT_FALSE(fs::exists(prefix.path() / "drive_c/windows/syswow64/MPPSDK.dll"));
}

TEST_F(WindowTest, ARejectedFolderLeavesTheFieldAndTheNextBrowseStartsThere)
{
    writeSettings("C:\\Kit\\Source\\", "C:\\Kit\\directx8");
    auto form = window();
    std::vector<std::string> openedOn;
    // Must be called before the click. The click blocks in the dialog, and the timer fires inside
    // the dialog's own event loop. `choice` is captured by value because answer() has returned by
    // then. An empty choice cancels.
    auto answer = [&](const std::string& choice) {
        QTimer::singleShot(0, [&, choice] {
            FolderDialog* dialog = form->dlgFolder().activeDialog();
            ASSERT_NE(dialog, nullptr);
            // Recorded before anything is selected, so it shows where the browser opened.
            openedOn.push_back(dialog->selectedPath() + " | " + dialog->titleLabel()->text().toStdString());
            if (choice.empty()) {
                dialog->reject();
                return;
            }
            EXPECT_TRUE(dialog->selectFolder(choice));
            dialog->accept();
        });
    };
    answer("C:\\Jedi");
    form->btVexilClick(form->ui().btVexil);
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text, "Incorrect Vexil path specified: VexilRegister.pas not found!");
    EXPECT_EQ(form->ui().edVexil->text(), "C:\\Kit\\Source\\");

    answer("");
    form->btVexilClick(form->ui().btVexil);
    EXPECT_EQ(messages->shown().size(), 1u) << "cancel says nothing";

    answer("c:\\kit");
    form->btDirectXClick(form->ui().btDirectX);
    // Choosing the parent folder does not put that folder in the field, and the next browse opens
    // on the kept path.
    EXPECT_EQ(form->ui().edDirectX->text(), "C:\\Kit\\directx8");
    answer("C:\\Kit\\directx8");
    form->btDirectXClick(form->ui().btDirectX);
    EXPECT_EQ(form->ui().edDirectX->text(), "C:\\Kit\\directx8");

    answer("C:\\Kit\\Source");
    form->btVexilClick(form->ui().btVexil);
    EXPECT_EQ(form->ui().edVexil->text(), "C:\\Kit\\Source") << "the browser's folder has no final backslash";

    // One entry per browse, cancelled and rejected ones included. The second still opens on
    // C:\Kit\Source, so the rejected C:\Jedi did not become the new start. The field's final
    // backslash is dropped when the browser opens.
    EXPECT_EQ(openedOn, (std::vector<std::string>{
                            "C:\\Kit\\Source | Select Vexil source path",
                            "C:\\Kit\\Source | Select Vexil source path",
                            "C:\\Kit\\directx8 | Select DirectX JEDI path",
                            "C:\\Kit\\directx8 | Select DirectX JEDI path",
                            "C:\\Kit\\Source | Select Vexil source path",
                        }));
}

TEST_F(WindowTest, AnErrorInARunReachesTheErrorBoxAndTheWindowStaysUsable)
{
    writeSettings("C:\\Kit\\Source\\", "C:\\Kit\\directx8");
    auto form = window();
    // Started after the form was built, so it is the run that meets the busy prefix, not the start
    // of the window.
    auto wine = prefix.startWineServer();
    ASSERT_TRUE(wine->held());
    QTest::mouseClick(form->ui().btGoForReal, Qt::LeftButton);
    // The run's own question comes first, the error second.
    ASSERT_EQ(messages->shown().size(), 2u);
    EXPECT_EQ(messages->shown()[1].text, wineRunningMessage(prefix.path()));
    EXPECT_EQ(messages->shown()[1].icon, app::MessageIcon::error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
    EXPECT_EQ(lines(form->ui().memoLog), kWelcome);

    // Frees the prefix, so the same form can complete a preview; this shows the failed run left no
    // state that blocks the next one.
    wine.reset();
    QTest::mouseClick(form->ui().btGo, Qt::LeftButton);
    EXPECT_EQ(lines(form->ui().memoLog).back(), "All done.");
}

}  // namespace
