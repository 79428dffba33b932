// The render panel's menu on the real window: drop, checkerboard, back-and-forth play, status
// line and grid guessing.

#include "checkerboard.h"
#include "panel_functions.h"
#include "status_line.h"
#include "viewer_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>

using namespace viewertest;

namespace {

// Drives the render panel's menu on a real window and checks the fields, notes, frame index and
// pixels that come out of it. Each test starts from a sheet of known colours and then acts through
// a menu action, a key, a button or a drop. Loading runs in the background, so the drop helper and
// the test that opens a second sheet call WaitForLoad before they read its result. Settings alone
// draw nothing: a tick has to follow before the panel's pixels are compared.
class PanelFunctionsTest : public ViewerFixture {
protected:
    vexil::viewer::PanelFunctions& functions() { return form->Functions(); }

    // Sends a drop of `data` on the window, after its drag entered; whether the drag was accepted.
    bool drop(QMimeData& data)
    {
        const QPoint at(100, 200);
        // The events only point at `data`, so it must outlive both of them. The drop is sent even
        // if the drag was refused, which lets a caller also check that a refused drag loads
        // nothing.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
        form->WaitForLoad();
        return enter.isAccepted();
    }
};

TEST_F(PanelFunctionsTest, ADroppedFileLoadsAsLoadImageDoesAndOnlyTheFirstLocalOne)
{
    startOnFourTiles(4);
    // Three frames and a click on Last leave frame 2 showing, so the later checks can tell a frame
    // count that stayed from a frame index that went back to 0.
    ui().SpinEdit3->setValue(3);
    ui().Button6->click();
    const std::string second = writeSheet("second.bmp", 24, 6, [](int, int) { return 0x00FF00u; });
    const std::string third = writeSheet("third.bmp", 12, 6, [](int, int) { return 0x0000FFu; });

    QMimeData files;
    files.setUrls(
        {QUrl::fromLocalFile(QString::fromStdString(second)), QUrl::fromLocalFile(QString::fromStdString(third))});
    EXPECT_TRUE(drop(files));
    EXPECT_EQ(ui().Edit1->text().toStdString(), second);
    EXPECT_EQ(ui().SpinEdit1->value(), 24) << "the tile is the whole picture";
    EXPECT_EQ(ui().SpinEdit2->value(), 6);
    EXPECT_EQ(ui().SpinEdit3->value(), 3) << "the frame count stays";
    EXPECT_EQ(form->playback().FrameIndex, 0);
    tick();
    EXPECT_EQ(shown(6, 6), 0x00FF00u);

    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/sheet.bmp"))});
    EXPECT_FALSE(drop(web));
    QMimeData text;
    text.setText(QString::fromStdString(third));
    EXPECT_FALSE(drop(text));
    // A folder is a local URL too, so being local is not enough for a drag to be accepted.
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(QString::fromStdString(scratch.path().string()))});
    EXPECT_FALSE(drop(folder));
    EXPECT_EQ(ui().Edit1->text().toStdString(), second) << "none of them loaded anything";
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(PanelFunctionsTest, TheCheckerboardShowsThroughKeyedSquares)
{
    startOnFourTiles(4);
    ui().SpinEdit5->setValue(6);
    ui().SpinEdit6->setValue(6);
    functions().zoom().set(3);
    tick();
    EXPECT_EQ(shown(6, 6), 0x000000u) << "off by default: the background colour";
    functions().checkerboardAction()->trigger();
    tick();
    // The masks drop the top byte, because shown() gives plain 0xRRGGBB values.
    const std::uint32_t light = vexil::viewer::checkerLight & 0xFFFFFF, dark = vexil::viewer::checkerDark & 0xFFFFFF;
    // The keyed texel is the square [6, 9) x [6, 9); the board's squares are 8 x 8 from (0, 0).
    EXPECT_EQ(shown(6, 6), light);
    EXPECT_EQ(shown(8, 6), dark);
    EXPECT_EQ(shown(8, 8), light);
    EXPECT_EQ(shown(9, 6), 0xFF0000u) << "the next texel";
    // These points lie right of the picture, which at 3x is 24 pixels wide from x = 6. A square is
    // light when its column plus row is even: (200, 100) is 25 + 12 = 37, dark; (208, 100) is 26 +
    // 12 = 38, light.
    EXPECT_EQ(shown(200, 100), dark);
    EXPECT_EQ(shown(208, 100), light);
    EXPECT_EQ(shown(208, 108), dark);
    functions().checkerboardAction()->trigger();
    tick();
    EXPECT_EQ(shown(208, 100), 0x000000u);
}

TEST_F(PanelFunctionsTest, BackAndForthPlaysBothWaysUntilTheButtonsTakeOver)
{
    startOnFourTiles(4);
    form->activateWindow();
    // A key press sent before the window is active might not reach its shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_B);
    EXPECT_TRUE(functions().backAndForthAction()->isChecked());
    // The starting frame goes in before the first tick, so the list also shows that pressing the
    // key keeps frame 0.
    std::vector<int> frames{form->playback().FrameIndex};
    for (int i = 0; i < 10; ++i) {
        tick();
        frames.push_back(form->playback().FrameIndex);
    }
    // Both end frames are shown once per turn, so four frames repeat after 2 * (4 - 1) = 6 ticks.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2}));

    // "Animation" plays once again.
    ui().Button2->click();
    EXPECT_FALSE(functions().backAndForthAction()->isChecked());
    frames.clear();
    for (int i = 0; i < 5; ++i) {
        tick();
        frames.push_back(form->playback().FrameIndex);
    }
    // Starts again from frame 0, and the first tick already advances; playing once then stays on
    // the last frame.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 3, 3}));

    // Pressed again it stops; a single frame stays.
    QTest::keyClick(form.get(), Qt::Key_B);
    tick();
    QTest::keyClick(form.get(), Qt::Key_B);
    EXPECT_FALSE(form->playback().Playing);
    // With one frame both ends are frame 0, so the turn has nowhere to go and the index must not
    // leave the range.
    ui().SpinEdit3->setValue(1);
    functions().backAndForthAction()->trigger();
    tick();
    tick();
    EXPECT_EQ(form->playback().FrameIndex, 0);
}

TEST_F(PanelFunctionsTest, TheStatusLineIsOffUntilChosenAndSaysWhatIsShown)
{
    startOnFourTiles(4);
    vexil::viewer::StatusLine& line = functions().statusLine();
    EXPECT_FALSE(line.isVisible()) << "off by default";
    functions().statusLineAction()->trigger();
    EXPECT_TRUE(line.isVisible());
    // QRect's bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1.
    EXPECT_EQ(line.geometry().bottom() + 1, ui().Panel1->height()) << "over the bottom of the panel";
    EXPECT_EQ(line.width(), ui().Panel1->width());
    functions().zoom().set(4);
    ui().Button5->click();
    tick();
    // Frames count from 1 in the text, so index 1 after Next reads as 2.
    EXPECT_TRUE(line.text().startsWith(QStringLiteral("Frame 2 of 4 · "))) << line.text().toStdString();
    EXPECT_TRUE(line.text().contains(QStringLiteral(" · 4× · 32 × 8 sheet, 4 × 1 tiles of 8 × 8")))
        << line.text().toStdString();
    form->resize(700, 500);
    // No tick comes between the resize and this check, so the line has to move with the panel and
    // not with the next draw.
    EXPECT_EQ(line.geometry().bottom() + 1, ui().Panel1->height()) << "it follows the panel";
}

TEST_F(PanelFunctionsTest, GuessingTheGridSetsTheFieldsOrSaysItFoundNone)
{
    // Three columns and two rows of 10 x 12 cells with magenta gutters, the last cell empty.
    start(writeSheet("grid.bmp", 30, 24, [](int x, int y) -> std::uint32_t {
        // Each cell keeps a one-pixel magenta border, so its green block is 8 x 10 and
        // neighbouring blocks are two pixels apart.
        const bool inset = x % 10 >= 1 && x % 10 < 9 && y % 12 >= 1 && y % 12 < 11;
        // Cells count row by row from 0. Pixel (25, 15) is in cell 1 * 3 + 2 = 5, which stays
        // magenta, so the guess should count 5 frames and not 6.
        return inset && (y / 12) * 3 + x / 10 < 5 ? 0x00FF00u : magenta;
    }));
    functions().guessGridAction()->trigger();
    EXPECT_EQ(ui().SpinEdit1->value(), 10);
    EXPECT_EQ(ui().SpinEdit2->value(), 12);
    EXPECT_EQ(ui().SpinEdit3->value(), 5);
    EXPECT_EQ(form->VexilImageList().ImageList().Items(0)->TileWidth(), 10);

    ui().Button1->click();  // a sheet without gutters
    // No two pixels are alike, for example (29, 19) is 0x101D13, so no row or column has a single
    // colour that could pass for a gutter.
    open.queue(writeSheet("solid.bmp", 30, 20, [](int x, int y) { return std::uint32_t(0x100000 + x * 256 + y); }));
    ui().Button1->click();
    form->WaitForLoad();
    // A count that loading did not set, so a failed guess that still wrote the field would show.
    ui().SpinEdit3->setValue(7);
    functions().guessGridAction()->trigger();
    EXPECT_EQ(functions().note(), QStringLiteral("No tile grid found"));
    EXPECT_EQ(ui().SpinEdit1->value(), 30) << "nothing changed";
    EXPECT_EQ(ui().SpinEdit3->value(), 7);
}

}  // namespace
