// The desktop services: the scripted ones that tests hand to windows, and the Qt ones driven
// offscreen as a user would answer them.

#include <vexil/app/file_filters.h>
#include <vexil/app/qt_dialogs.h>

#include <vexil/testing/app_environment.h>
#include <vexil/testing/scripted_dialogs.h>
#include <vexil/testing/temp_dir.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

using namespace vexil::app;
using vexil::testing::ScriptedClipboard;
using vexil::testing::ScriptedColorDialog;
using vexil::testing::ScriptedOpenFileDialog;
using vexil::testing::ScriptedSaveFileDialog;
using vexil::testing::TempDir;
using vexil::testing::writeFile;

namespace {

// An extension typed by the user wins, even one that differs from the default: "flare.png" stays
// as it is although "BMP" is given. Only the last path component counts, and the default is
// appended in its own spelling, so "flare" becomes "flare.BMP" and not "flare.bmp".
TEST(WithDefaultExtension, OnlyForANameTypedWithoutOne)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/flare", "/home/ann/flare.BMP"},
        {"/home/ann/flare.bmp", "/home/ann/flare.bmp"},
        {"/home/ann/flare.png", "/home/ann/flare.png"},
        {"/home/ann/v1.2/flare", "/home/ann/v1.2/flare.BMP"},  // a dot in a folder name is no extension
        {"flare", "flare.BMP"},
    };
    for (const auto& [typed, saved] : cases)
        EXPECT_EQ(withDefaultExtension(typed, "BMP"), saved) << typed;
    // With an empty default there is nothing to append, and the name must not gain a trailing dot
    // either.
    EXPECT_EQ(withDefaultExtension("flare", ""), "flare");
}

// The index counts label and pattern pairs, not the pieces between the bars: in `pictures`, entry
// 1 is the pair with "*.*" and entry 2 the pair with "*". The default steps in where the entry
// yields no extension of its own, be it a wildcard, an index past the end or an empty filter.
TEST(ExtensionForFilter, TheChosenFileTypeDecides)
{
    const char* animations = "Animated GIF (*.gif)|*.gif|Animated WebP (*.webp)|*.webp";
    const char* pictures = "Pictures|*.bmp;*.png|All files (*.*)|*.*|Any|*";
    const struct {
        const char* filter;
        std::size_t selected;
        const char* defaultExtension;
        const char* expected;
    } cases[] = {
        {animations, 0, "gif", "gif"},
        {animations, 1, "gif", "webp"},
        {animations, 2, "gif", "gif"},               // no such entry
        {"bitmaps (*.bmp)|*.bmp", 0, "BMP", "BMP"},  // the default's spelling where they agree
        {"Icons|*.ICO", 0, "bmp", "ICO"},
        {pictures, 0, "png", "bmp"},  // the entry's first pattern
        {pictures, 1, "png", "png"},  // a wildcard extension names none
        {pictures, 2, "png", "png"},
        {"", 0, "BMP", "BMP"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extensionForFilter(c.filter, c.selected, c.defaultExtension), c.expected)
            << c.filter << " #" << c.selected;
}

// The scripted dialogs answer from a queue, first in first out, and an empty queue counts as a
// cancel. A test that queues too few answers therefore sees a cancelled dialog rather than a hang.
TEST(ScriptedDialogs, RecordEveryRequestAndAnswerInOrderThenCancel)
{
    ScriptedOpenFileDialog open;
    open.queue("/a.bmp");
    open.queue(std::nullopt);
    open.queue("/b.bmp");
    std::vector<std::optional<std::string>> answers;
    // Four calls meet three queued answers, so the last one shows what an exhausted queue gives.
    // The filter text serves only as a marker that tells the recorded requests apart.
    for (const char* filter : {"1", "2", "3", "4"})
        answers.push_back(open.execute({filter}));
    EXPECT_EQ(answers, (std::vector<std::optional<std::string>>{"/a.bmp", std::nullopt, "/b.bmp", std::nullopt}));
    ASSERT_EQ(open.requests().size(), 4u);
    EXPECT_EQ(open.requests()[3].filter, "4");

    ScriptedSaveFileDialog save;
    save.queue("/out/flare");
    save.queue("/out/flare.png");
    // A typed name can carry the index of the file type picked with it. Entry 1 is the "*.webp"
    // pair, so "/out/walk" comes back as "/out/walk.webp" although the request's default is "gif".
    save.queue(vexil::testing::TypedFileName("/out/walk", 1));
    EXPECT_EQ(save.execute({"", "BMP", "*.bmp"}), "/out/flare.BMP") << "as the real dialog answers";
    EXPECT_EQ(save.execute({"", "BMP", "/out/flare.BMP"}), "/out/flare.png");
    EXPECT_EQ(save.execute({"GIF|*.gif|WebP|*.webp", "gif", "/out/walk.gif"}), "/out/walk.webp")
        << "the chosen file type's extension";
    EXPECT_EQ(save.requests().at(1).fileName, "/out/flare.BMP");

    ScriptedColorDialog color;
    color.queue(Color(0x0000FF));
    EXPECT_EQ(color.execute({Color(0x123456)}), Color(0x0000FF));
    // The only queued color is used up by the call before, so this one is a cancel, yet its
    // request is still recorded.
    EXPECT_EQ(color.execute({Color(0x0000FF)}), std::nullopt);
    ASSERT_EQ(color.requests().size(), 2u);
    EXPECT_EQ(color.requests()[0].color, Color(0x123456));
    color.clear();
    EXPECT_TRUE(color.requests().empty());
}

// The busy state must fail by exception before anything is stored: the image count stays at 1
// after the second call.
TEST(ScriptedDialogs, ABusyClipboardFailsWithThePlatformsMessage)
{
    vexil::testing::testApplication();
    ScriptedClipboard clipboard;
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    clipboard.setImage(image);
    ASSERT_EQ(clipboard.images.size(), 1u);
    EXPECT_EQ(clipboard.images[0], image);
    clipboard.busy = true;
    try {
        clipboard.setImage(image);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot open clipboard");
    }
    EXPECT_EQ(clipboard.images.size(), 1u);
}

// Answers the modal dialog of type `Dialog` once it is up, as the user would.
template <class Dialog>
void whenShown(std::function<void(Dialog&)> answer)
{
    QTimer::singleShot(0, [answer] {
        QWidget* shown = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<Dialog*>(shown);
        if (!dialog) {
            ADD_FAILURE() << "no such dialog is up";
            // A dialog of another type would otherwise keep its loop running and hang the test, so
            // it is closed after the failure is recorded.
            if (auto* other = qobject_cast<QDialog*>(shown))
                other->reject();
            return;
        }
        EXPECT_TRUE(Application::instance().inModalLoop()) << "no idle processing while it is up";
        answer(*dialog);
    });
}

// Members are constructed in declaration order and destroyed in reverse. `application` has to stay
// first, since Qt requires a QApplication before a QWidget such as `owner` is created.
class QtDialogs : public ::testing::Test {
protected:
    Application& application = vexil::testing::testApplication();  // before any widget
    QWidget owner;
    TempDir dir;
};

TEST_F(QtDialogs, OpenReturnsTheChosenExistingFile)
{
    const std::string sheet = (dir / "sheet.bmp").string();
    writeFile(sheet, "BM");
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), &owner);
        EXPECT_EQ(dialog.windowTitle(), "Open");
        EXPECT_EQ(dialog.nameFilters(), QStringList{"Bitmaps (*.bmp)"});
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        dialog.selectFile(QString::fromStdString(sheet));
        static_cast<QDialog&>(dialog).accept();  // as the dialog's own button does
    });
    EXPECT_EQ(QtOpenFileDialog().execute({"Bitmaps (*.bmp)|*.bmp", &owner}), sheet);
    // The modal state has to end with the dialog, or idle processing would stay off for the tests
    // that follow.
    EXPECT_FALSE(Application::instance().inModalLoop());

    whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(QtOpenFileDialog().execute({"Bitmaps (*.bmp)|*.bmp", &owner}), std::nullopt);
}

TEST_F(QtDialogs, OpenStartsInTheGivenFolderWithTheFirstFilterSelected)
{
    const std::string filter = "Bitmaps (*.bmp)|*.bmp|Pictures|*.bmp;*.png";
    const std::string folder = (dir / "sheets").string();
    std::filesystem::create_directories(folder);
    // Only "sheets" is created, so "gone" names a folder that does not exist. It falls back to the
    // current directory just as an empty name does.
    const struct {
        std::string initialFolder;
        QString expected;
    } cases[] = {
        {folder, QString::fromStdString(folder)},
        {"", QDir::currentPath()},
        {(dir / "gone").string(), QDir::currentPath()},
    };
    for (const auto& c : cases) {
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.nameFilters(), (QStringList{"Bitmaps (*.bmp)", "Pictures (*.bmp *.png)"}));
            EXPECT_EQ(dialog.selectedNameFilter(), "Bitmaps (*.bmp)");
            EXPECT_EQ(dialog.directory().absolutePath(), c.expected) << c.initialFolder;
            dialog.reject();
        });
        EXPECT_EQ(QtOpenFileDialog().execute({filter, &owner, c.initialFolder}), std::nullopt);
    }
}

// The dialog itself returns "flare" without an extension here, and the extension is added after it
// closes. The filter's "bmp" and the default "BMP" agree apart from case, so the default's
// spelling is used.
TEST_F(QtDialogs, SaveShowsTheLastNameAddsTheDefaultExtensionAndAsksNothing)
{
    const std::string last = (dir / "old.bmp").string();
    writeFile(last, "old");
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.nameFilters(), QStringList{"bitmaps (*.bmp)"});
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog.selectedFiles(), QStringList{QString::fromStdString(last)});
        dialog.selectFile(QString::fromStdString((dir / "flare").string()));
        static_cast<QDialog&>(dialog).accept();  // as the dialog's own button does
    });
    EXPECT_EQ(QtSaveFileDialog().execute({"bitmaps (*.bmp)|*.bmp", "BMP", last, &owner}), (dir / "flare.BMP").string());

    whenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(QtSaveFileDialog().execute({"bitmaps (*.bmp)|*.bmp", "BMP", last, &owner}), std::nullopt);
}

TEST_F(QtDialogs, SaveAddsTheExtensionOfTheChosenFileType)
{
    const char* filter = "Animated GIF (*.gif)|*.gif|Animated WebP (*.webp)|*.webp";
    const struct {
        int chosen;  // -1: the one the dialog opens with
        const char* saved;
    } cases[] = {{-1, "walk.gif"}, {1, "walk.webp"}, {0, "walk.gif"}};
    // The file type is read after the dialog closes, so a change made while it is up counts:
    // picking entry 1 turns "walk" into "walk.webp" despite the default "gif". With -1 the
    // preselected first entry stays in force.
    for (const auto& c : cases) {
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.selectedNameFilter(), "Animated GIF (*.gif)");
            if (c.chosen >= 0)
                dialog.selectNameFilter(dialog.nameFilters().at(c.chosen));
            dialog.selectFile(QString::fromStdString((dir / "walk").string()));
            // Called through the base class because `accept` is protected in QFileDialog. The call
            // is virtual, so the dialog's own override still runs.
            static_cast<QDialog&>(dialog).accept();
        });
        EXPECT_EQ(QtSaveFileDialog().execute({filter, "gif", (dir / "walk.gif").string(), &owner}),
                  (dir / c.saved).string())
            << c.chosen;
    }
}

// Both files exist in every round, since the dialog only picks a name and writes nothing. For
// entry 1, accepting first sets the suffix "webp", so "walk" is checked as "walk.webp" and the
// question names that file. Were the suffix settled later, the check would look for plain "walk",
// find nothing and ask nothing.
TEST_F(QtDialogs, SaveAsksBeforeReplacingWhenTheRequestSaysSo)
{
    const char* filter = "Animated GIF (*.gif)|*.gif|Animated WebP (*.webp)|*.webp";
    for (const char* name : {"walk.gif", "walk.webp"})
        writeFile(dir / name, "old");
    const struct {
        int chosen;                           // the filter entry
        QMessageBox::StandardButton replace;  // the answer to the dialog's question
        std::optional<std::string> saved;
    } cases[] = {
        {0, QMessageBox::No, std::nullopt},
        {0, QMessageBox::Yes, "walk.gif"},
        {1, QMessageBox::Yes, "walk.webp"},  // the question names the extension of the type chosen
    };
    for (const auto& c : cases) {
        QString asked;
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
            dialog.selectNameFilter(dialog.nameFilters().at(c.chosen));
            dialog.selectFile(QString::fromStdString((dir / "walk").string()));
            // Queued before `accept`, which does not return until the question has been answered
            // in a nested event loop.
            whenShown<QMessageBox>([&](QMessageBox& question) {
                asked = question.text();
                question.button(c.replace)->click();
            });
            static_cast<QDialog&>(dialog).accept();
            if (dialog.isVisible())  // the user said no: the dialog stays up
                dialog.reject();
        });
        SaveFileRequest request{filter, "gif", (dir / "walk.gif").string(), &owner};
        request.confirmOverwrite = true;
        const std::optional<SaveFileChoice> choice = QtSaveFileDialog().choose(request);
        EXPECT_TRUE(asked.contains(c.chosen == 0 ? "walk.gif" : "walk.webp")) << asked.toStdString();
        ASSERT_EQ(choice.has_value(), c.saved.has_value()) << c.chosen;
        if (choice) {
            EXPECT_EQ(choice->fileName, (dir / *c.saved).string());
            // The choice also reports the picked entry, so a caller can tell the file type without
            // parsing the name.
            EXPECT_EQ(choice->filter, std::size_t(c.chosen));
        }
    }
}

// Color keeps red in its lowest byte, the reverse of the usual RGB notation: 0x336699 is red 0x99,
// green 0x66 and blue 0x33, which is what the dialog must open with.
TEST_F(QtDialogs, ColorStartsWithTheGivenColorAndReturnsTheChosenOne)
{
    whenShown<QColorDialog>([&](QColorDialog& dialog) {
        EXPECT_EQ(dialog.parentWidget(), &owner);
        EXPECT_EQ(dialog.currentColor(), QColor(0x99, 0x66, 0x33));
        dialog.setCurrentColor(QColor(10, 20, 30));
        static_cast<QDialog&>(dialog).accept();  // as the dialog's own button does
    });
    EXPECT_EQ(QtColorDialog().execute({Color(0x336699), &owner}), Color::fromRgb(10, 20, 30));

    whenShown<QColorDialog>([](QColorDialog& dialog) {
        // The current color is changed before cancelling to show that a rejected dialog yields no
        // color, not the last one touched.
        dialog.setCurrentColor(QColor(1, 1, 1));
        dialog.reject();
    });
    EXPECT_EQ(QtColorDialog().execute({Color(0x336699), &owner}), std::nullopt);
}

TEST_F(QtDialogs, TheClipboardHoldsOnlyTheImageAfterwards)
{
    // Text is placed first so that the last check can show the image replaced it instead of being
    // added beside it.
    QGuiApplication::clipboard()->setText("earlier");
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(QColor(0x12, 0x34, 0x56));
    // One odd pixel in a corner and three different channel values make a flipped image or swapped
    // red and blue show up in the comparison.
    image.setPixel(2, 1, qRgb(255, 0, 0));
    QtClipboard().setImage(image);
    // Images of different formats do not compare equal, so the clipboard's copy is brought to the
    // original's format first.
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), image);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText()) << "earlier content is discarded";
}

}  // namespace
