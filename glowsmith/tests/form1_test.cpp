/*
 * Drives the GlowSmith window as a user would, finding its controls by object name, and checks the
 * bitmap it holds, the files it writes and the messages it shows. The fixture builds a new form
 * for each test and gives it scripted dialogs and a scripted clipboard, so no real dialog waits
 * for an answer. A test queues the dialog answers before the click that uses them, then reads the
 * recorded requests. Bitmaps are compared with GenerateFlare run directly on the same settings, so
 * these tests cover the form's wiring and leave the formula to others.
 */
#include "Form1.h"

#include "dib_image.h"
#include "flare.h"

#include <vexil/app/qt_dialogs.h>
#include <vexil/bitmap/bmp_writer.h>
#include <vexil/testing/app_environment.h>
#include <vexil/testing/scripted_dialogs.h>
#include <vexil/testing/temp_dir.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

using namespace vexil::glowsmith;
using vexil::app::Color;
using vexil::bitmap::Dib;
using vexil::testing::TempDir;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> readBytes(const fs::path& path)
{
    const std::string text = vexil::testing::readFile(path);
    return {text.begin(), text.end()};
}

// The background has red in its low byte, so 0x000000FF is red here, while the same colour in a
// bitmap's pixel is 0x00FF0000.
Dib expected(int size, int p1, int p2, bool invert, std::uint32_t background)
{
    Dib dib;
    GenerateFlare({size, p1, p2, invert, background}, dib);
    return dib;
}

class Form1Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before the first widget is made.
        vexil::testing::testApplication();
        form = std::make_unique<TForm1>(Services{saveDialog, colorDialog, clipboard});
        form->show();
    }
    // Destroys the form while the dialogs and the clipboard it was given still exist.
    void TearDown() override { form.reset(); }

    template <typename T>
    T* control(const char* name)
    {
        // The name and the type must both match. A missing control is reported by name with
        // EXPECT, because gtest's ASSERT cannot be used in a function that returns a value.
        T* widget = form->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Through the application's event delivery, as a user's click: an exception ends in the error box.
    void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }

    // Records the message boxes; an empty list at the end of a test means that no error was shown.
    vexil::testing::ScriptedMessages messages;
    vexil::testing::ScriptedSaveFileDialog saveDialog;
    vexil::testing::ScriptedColorDialog colorDialog;
    vexil::testing::ScriptedClipboard clipboard;
    std::unique_ptr<TForm1> form;
};

}  // namespace

TEST_F(Form1Test, LayoutCaptionsRangesAndKeyboardOrderAreTheForm)
{
    EXPECT_EQ(form->windowTitle(), "GlowSmith");

    // Where each control sits is the form's business; a user sees every control of the panel
    // whole and apart from the others, and the picture at its full size below the panel.
    auto* panel = control<QWidget>("Panel1");
    const char* panelControls[] = {"Label1",  "Label2",   "CBSize",  "TrackBar1", "TrackBar2",
                                   "Button1", "CBInvert", "Button2", "BUCopy"};
    for (const char* name : panelControls) {
        auto* widget = control<QWidget>(name);
        EXPECT_EQ(widget->parentWidget(), panel) << name;
        EXPECT_TRUE(widget->isVisible()) << name;
        EXPECT_TRUE(panel->rect().contains(widget->geometry())) << name;
        for (const char* other : panelControls) {
            // Comparing the pointers is enough, since both loops walk the same array.
            if (other == name)
                continue;
            EXPECT_FALSE(widget->geometry().intersects(control<QWidget>(other)->geometry()))
                << name << " and " << other;
        }
    }
    auto* picture = control<QWidget>("PaintBox1");
    EXPECT_EQ(picture->size(), QSize(256, 256));
    EXPECT_EQ(picture->pos(), QPoint(0, panel->height()));
    EXPECT_EQ(panel->pos(), QPoint(0, 0));
    // The picture is 256 wide at the start, so the wider of it and the panel decides the window's
    // width.
    EXPECT_EQ(form->size(), QSize(std::max(panel->width(), 256), panel->height() + 256)) << "the window fits both";

    EXPECT_EQ(control<QLabel>("Label1")->text(), "Size");
    EXPECT_EQ(control<QLabel>("Label2")->text(), "BG Color");
    EXPECT_EQ(control<QPushButton>("Button1")->text(), "...");
    EXPECT_EQ(control<QPushButton>("Button2")->text(), "Copy to Clipboard");
    EXPECT_EQ(control<QPushButton>("BUCopy")->text(), "Save as BMP");
    EXPECT_EQ(control<QCheckBox>("CBInvert")->text(), "Invert");
    EXPECT_FALSE(control<QCheckBox>("CBInvert")->isChecked());

    // Other tests choose a size by its index in this list: 0 is 64 and 3 is 512.
    auto* size = control<QComboBox>("CBSize");
    EXPECT_FALSE(size->isEditable());
    ASSERT_EQ(size->count(), 4);
    EXPECT_EQ(size->itemText(0), "64");
    EXPECT_EQ(size->itemText(3), "512");
    EXPECT_EQ(size->currentText(), "256");
    // The starting positions are the p1 and p2 of the first picture, which the last line of this
    // test compares.
    for (const auto& [name, position] : {std::pair{"TrackBar1", 1}, std::pair{"TrackBar2", 30}}) {
        auto* bar = control<QSlider>(name);
        EXPECT_EQ(bar->minimum(), 1);
        EXPECT_EQ(bar->maximum(), 200);
        EXPECT_EQ(bar->value(), position);
        EXPECT_EQ(bar->tickInterval(), 10);
        EXPECT_EQ(bar->tickPosition(), QSlider::TicksBelow);
        EXPECT_EQ(bar->orientation(), Qt::Horizontal);
    }

    // Tab from the size list runs through the panel in this order and back.
    const char* order[] = {"CBSize", "BUCopy", "TrackBar1", "TrackBar2", "CBInvert", "Button1", "Button2", "CBSize"};
    QWidget* at = control<QWidget>("CBSize");
    for (const char* name : order) {
        EXPECT_EQ(at->objectName().toStdString(), name);
        // Moves at least one step, then skips what Tab would skip: widgets without tab focus and
        // disabled ones. The list ends with CBSize again, which proves that the chain closes.
        do
            at = at->nextInFocusChain();
        while (!(at->focusPolicy() & Qt::TabFocus) || !at->isEnabled());
    }

    EXPECT_TRUE(form->flareBitmap() == expected(256, 1, 30, false, 0));
}

TEST_F(Form1Test, SizeChangeResizesTheWindowAndRecomputes)
{
    // Moved away from its default first, so that the pictures below also show that a new size
    // keeps the slider's setting.
    control<QSlider>("TrackBar1")->setValue(12);
    auto* size = control<QComboBox>("CBSize");

    size->setCurrentIndex(3);
    EXPECT_EQ(control<QWidget>("PaintBox1")->size(), QSize(512, 512));
    // The panel is 433 wide and 81 high. At 512 the picture is the wider of the two and sets the
    // width; at 64 the panel does.
    EXPECT_EQ(form->size(), QSize(512, 81 + 512));
    EXPECT_TRUE(form->flareBitmap() == expected(512, 12, 30, false, 0));

    size->setCurrentIndex(0);
    EXPECT_EQ(control<QWidget>("PaintBox1")->size(), QSize(64, 64));
    EXPECT_EQ(form->size(), QSize(433, 81 + 64)) << "never narrower than the panel";
    EXPECT_TRUE(form->flareBitmap() == expected(64, 12, 30, false, 0));
}

TEST_F(Form1Test, EverySettingRecomputesAndRepaints)
{
    control<QSlider>("TrackBar2")->setValue(45);
    EXPECT_TRUE(form->flareBitmap() == expected(256, 1, 45, false, 0));

    const Dib before = form->flareBitmap();
    control<QCheckBox>("CBInvert")->click();
    EXPECT_TRUE(form->flareBitmap() == expected(256, 1, 45, true, 0));
    control<QCheckBox>("CBInvert")->click();
    EXPECT_TRUE(form->flareBitmap() == before) << "invert twice gives back the image";

    // The answer must be queued before the click, because the dialog takes it while the click is
    // being handled.
    colorDialog.queue(Color(0x000000FF));  // red
    click("Button1");
    ASSERT_EQ(colorDialog.requests().size(), 1u);
    EXPECT_EQ(colorDialog.requests()[0].color, Color(0));
    EXPECT_EQ(colorDialog.requests()[0].owner, form.get());
    // The corner lies outside the circle and so shows the background, with red moved to the high
    // position.
    EXPECT_EQ(form->flareBitmap().scanLine(0)[0], 0x00FF0000u);
    EXPECT_TRUE(form->flareBitmap() == expected(256, 1, 45, false, 0x000000FF));

    const Dib red = form->flareBitmap();
    // The only queued colour has been used, so this dialog returns none.
    click("Button1");  // cancelled
    EXPECT_EQ(colorDialog.requests().back().color, Color(0x000000FF)) << "the dialog starts with the current colour";
    EXPECT_TRUE(form->flareBitmap() == red) << "a cancelled colour dialog changes nothing";

    // The paint box shows the bitmap at its own size, every pixel opaque.
    const QImage shown = control<QWidget>("PaintBox1")->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), QSize(256, 256));
    // Two opposite corners show the background; the other two points lie inside the circle.
    for (const QPoint p : {QPoint(0, 0), QPoint(127, 127), QPoint(200, 90), QPoint(255, 255)}) {
        const QRgb px = shown.pixel(p);
        EXPECT_EQ(qAlpha(px), 255);
        EXPECT_EQ(px & 0xFFFFFFu, red.scanLine(p.y())[p.x()]) << p.x() << "," << p.y();
    }
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(Form1Test, SaveWritesTheBitmapAddsTheExtensionAndRemembersTheName)
{
    TempDir dir;
    const fs::path root = dir.path();
    control<QComboBox>("CBSize")->setCurrentIndex(0);
    colorDialog.queue(Color(0x00336699));
    click("Button1");

    // The three answers are a name without an extension, a name with one, and a cancelled dialog.
    // Each click below takes the next.
    for (const auto& typed : {std::optional<std::string>((root / "flare").string()),
                              std::optional<std::string>((root / "second.bmp").string()), std::optional<std::string>()})
        saveDialog.queue(typed);
    click("BUCopy");
    click("BUCopy");
    click("BUCopy");

    const auto& seen = saveDialog.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].fileName, "*.bmp");
    EXPECT_EQ(seen[0].filter, "bitmaps (*.bmp)|*.bmp|PNG image (*.png)|*.png");
    EXPECT_EQ(seen[0].defaultExtension, "BMP");
    EXPECT_EQ(seen[0].owner, form.get());
    // The default extension was added to "flare" as it is spelled, in capitals, and the finished
    // name is what the next dialog offers. "second.bmp" has an extension already and stays as
    // typed.
    EXPECT_EQ(seen[1].fileName, (root / "flare.BMP").string());
    EXPECT_EQ(seen[2].fileName, (root / "second.bmp").string());

    const std::vector<std::uint8_t> bytes = readBytes(root / "flare.BMP");
    // 54 bytes of headers and 64 * 64 pixels of 4 bytes: 54 + 16384 = 16438.
    ASSERT_EQ(bytes.size(), 16438u);
    EXPECT_EQ(bytes, vexil::bitmap::encodeBmp32(form->flareBitmap()));
    EXPECT_EQ(readBytes(root / "second.bmp"), bytes);
    // The file's first pixel is the image's bottom-left corner: the background (red 0x99,
    // green 0x66, blue 0x33), blue first.
    EXPECT_EQ(bytes[54], 0x33);
    EXPECT_EQ(bytes[55], 0x66);
    EXPECT_EQ(bytes[56], 0x99);
    EXPECT_EQ(bytes[57], 0);
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(Form1Test, UnwritableTargetShowsTheErrorAndKeepsEverything)
{
    TempDir dir;
    const fs::path root = dir.path();
    // A folder that bears the file's name, with a file inside whose content shows later that the
    // folder was left alone.
    fs::create_directory(root / "taken.bmp");
    std::ofstream(root / "taken.bmp" / "old.txt") << "old";
    // A read-only file could not be overwritten in place, so it is not replaced: root included.
    const std::vector<std::uint8_t> readOnlyBytes{'B', 'M', 0, 1, 2, '\r', '\n', 0xFF};
    // Opened as binary, so that the line end, the zero and the 0xFF among the bytes reach the disk
    // unchanged.
    std::ofstream(root / "readonly.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(readOnlyBytes.data()), std::streamsize(readOnlyBytes.size()));
    fs::permissions(root / "readonly.bmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // A setting other than the default, so that a form reset by the failure would be noticed.
    control<QSlider>("TrackBar1")->setValue(50);
    const Dib before = form->flareBitmap();

    // The platform's text, and the reason on a second line.
    const std::pair<std::string, std::string> targets[] = {
        {(root / "taken.bmp").string(), "a folder is in the way"},
        {(root / "missing" / "flare.bmp").string(), "No such file or directory"},
        {(root / "readonly.bmp").string(), "the file is read-only"},
        {(root / "missing" / "flare.png").string(), "No such file or directory"}};
    // Queued in the order of the table: click i meets target i, and so message i must name it. The
    // last target takes the PNG path to the same message.
    for (const auto& [target, reason] : targets)
        saveDialog.queue(target);
    for (std::size_t i = 0; i < std::size(targets); ++i)
        click("BUCopy");

    // An ASSERT, because the loop below indexes the messages by target.
    ASSERT_EQ(messages->shown().size(), std::size(targets));
    for (std::size_t i = 0; i < std::size(targets); ++i) {
        EXPECT_EQ(messages->shown()[i].text, "Cannot create file " + targets[i].first + "\n" + targets[i].second);
        EXPECT_EQ(messages->shown()[i].icon, vexil::app::MessageIcon::error);
    }
    EXPECT_TRUE(form->flareBitmap() == before);
    EXPECT_EQ(control<QSlider>("TrackBar1")->value(), 50);
    EXPECT_EQ(control<QComboBox>("CBSize")->currentText(), "256");
    EXPECT_EQ(readBytes(root / "taken.bmp" / "old.txt"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(readBytes(root / "readonly.bmp"), readOnlyBytes);
    EXPECT_EQ(fs::status(root / "readonly.bmp").permissions(),
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The two entries are taken.bmp and readonly.bmp; a temporary file left by a failed save would
    // make a third.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2) << "nothing left behind";
    EXPECT_TRUE(form->isVisible()) << "the program carries on";
}

TEST_F(Form1Test, CopyPutsTheImageOnTheClipboardOrReportsABusyOne)
{
    click("Button2");
    ASSERT_EQ(clipboard.images.size(), 1u);
    EXPECT_EQ(clipboard.images[0].size(), QSize(256, 256));
    // The scripted clipboard received the very picture the form holds, at its full size.
    EXPECT_EQ(clipboard.images[0], toQImage(form->flareBitmap()));

    // The desktop's own clipboard, through a window that the program's main would make.
    {
        // Declared before the window that uses it, so it is destroyed after it.
        vexil::app::QtClipboard system;
        TForm1 window({saveDialog, colorDialog, system});
        // Text put there beforehand, so that the last check can tell replacing the content from
        // adding to it.
        QGuiApplication::clipboard()->setText("earlier");
        QTest::mouseClick(window.findChild<QPushButton*>("Button2"), Qt::LeftButton);
        const QImage copied = QGuiApplication::clipboard()->image();
        ASSERT_EQ(copied.size(), QSize(256, 256));
        // Converted first, because comparing two QImages also compares their formats.
        EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), toQImage(window.flareBitmap()));
        EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText()) << "earlier content is discarded";
    }

    clipboard.busy = true;
    click("Button2");
    // Exactly one message also shows that the two successful copies before raised none.
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text, "Cannot open clipboard");
}
