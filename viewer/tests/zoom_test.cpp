// Zoom: every texel of the tile an exact square on the panel, and the keys and the wheel that
// change it.

#include "panel_functions.h"
#include "viewer_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

using namespace viewertest;

namespace {

// Checks the zoom by what reaches the panel and by the input that changes it. The fixture loads a
// sheet with nearly every texel in a colour of its own and moves to the second tile, so that a
// wrong offset, scale or tile shows as a wrong colour. The input tests then send keys and wheel
// events and read the factor back.
class ZoomTest : public ViewerFixture {
protected:
    // Two 5 x 4 tiles side by side; every texel of the second a colour of its own, its top-left
    // one magenta (keyed).
    static std::uint32_t texel(int x, int y)
    {
        if (x == 5 && y == 0)
            return magenta;
        // With x up to 9 and y up to 3 no channel overflows: red reaches 0xDF and green 0xA9.
        // texel(6, 1) is 0x9A4390.
        return std::uint32_t(0x101010 + x * 0x170000 + y * 0x003300 + (x < 5 ? 0 : 0x80));
    }
    void startOnTwoTiles()
    {
        start(writeSheet("two.bmp", 10, 4, texel));
        ui().SpinEdit1->setValue(5);
        ui().SpinEdit2->setValue(4);
        ui().SpinEdit3->setValue(2);
        ui().Button5->click();  // the second tile
    }
    int zoom() { return form->Functions().zoom().factor(); }
};

TEST_F(ZoomTest, EveryScreenPixelOfTheTileIsItsTexelsSquare)
{
    startOnTwoTiles();
    const int x0 = 7, y0 = 3;
    ui().SpinEdit5->setValue(x0);
    ui().SpinEdit6->setValue(y0);
    for (const int factor : {3, 16}) {
        form->Functions().zoom().set(factor);
        ASSERT_EQ(zoom(), factor);
        tick();
        int mismatches = 0;
        // The tile and a ring of one pixel around it, which shows the background.
        for (int y = y0 - 1; y <= y0 + 4 * factor; ++y) {
            // At factor 3 the tile covers x 7 to 21, so the loop runs from 6 to 22 and takes in
            // one background pixel on either side.
            for (int x = x0 - 1; x <= x0 + 5 * factor; ++x) {
                const bool inside = x >= x0 && x < x0 + 5 * factor && y >= y0 && y < y0 + 4 * factor;
                std::uint32_t expected = 0x000000;
                if (inside) {
                    // Whole-number division gives all pixels of a square the same texel: at factor
                    // 3, x = 13 gives (13 - 7) / 3 = 2, column 7 of the sheet.
                    const std::uint32_t source = texel(5 + (x - x0) / factor, (y - y0) / factor);
                    expected = source == magenta ? 0x000000 : source;
                }
                // Every mismatch is counted, but only the first four are printed.
                if (shown(x, y) != expected && ++mismatches < 5)
                    ADD_FAILURE() << factor << "x at " << x << ", " << y << ": " << std::hex << shown(x, y)
                                  << " instead of " << expected;
            }
        }
        EXPECT_EQ(mismatches, 0) << factor << "x";
    }
}

TEST_F(ZoomTest, KeysStepThroughTheFactorsAndTheWheelZoomsOnlyWithControl)
{
    startOnTwoTiles();
    form->activateWindow();
    // Qt matches shortcuts against the active window, so keys sent earlier could go unanswered.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    std::vector<int> seen;
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(form.get(), Qt::Key_Plus);
        seen.push_back(zoom());
    }
    // Seven presses lead from 1 to 16; the last two change nothing.
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 6, 8, 12, 16, 16, 16}));
    QTest::keyClick(form.get(), Qt::Key_Minus);
    EXPECT_EQ(zoom(), 12);
    QTest::keyClick(form.get(), Qt::Key_0);
    EXPECT_EQ(zoom(), 1);
    QTest::keyClick(form.get(), Qt::Key_Minus);
    EXPECT_EQ(zoom(), 1) << "1x is the least";

    QTest::keyClick(form.get(), Qt::Key_Plus);
    EXPECT_EQ(zoom(), 2);

    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(50, 50);
        QWheelEvent event(at, ui().Panel1->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(ui().Panel1, &event);
    };
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(zoom(), 3);
    // A wheel notch is 120. The first 60 is kept, and the second completes the step from 3 to 4.
    wheel(60, Qt::ControlModifier);
    EXPECT_EQ(zoom(), 3) << "half a notch";
    wheel(60, Qt::ControlModifier);
    EXPECT_EQ(zoom(), 4);
    // Two notches in one event make two steps, 4 to 3 to 2.
    wheel(-240, Qt::ControlModifier);
    EXPECT_EQ(zoom(), 2);
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(zoom(), 2) << "without Control the wheel does not zoom";
}

TEST_F(ZoomTest, TheMenuShowsTheKeys)
{
    startOnTwoTiles();
    // The lists are compared in order, so moving a shortcut fails the test too.
    EXPECT_EQ(form->Functions().zoomInAction()->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                                   QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)}));
    // Both forms in the menu: the text after the tab is what it shows as the keys.
    EXPECT_EQ(form->Functions().zoomInAction()->text(), QStringLiteral("Zoom In\tCtrl++, +"));
    EXPECT_EQ(form->Functions().zoomOutAction()->text(), QStringLiteral("Zoom Out\tCtrl+-, -"));
    EXPECT_EQ(form->Functions().actualSizeAction()->text(), QStringLiteral("Actual Size\tCtrl+0, 0"));
    EXPECT_EQ(form->Functions().guessGridAction()->text(), QStringLiteral("Guess the Grid")) << "one form: Qt shows it";
    EXPECT_TRUE(form->Functions().menu().menu().actions().contains(form->Functions().zoomInAction()));
}

}  // namespace
