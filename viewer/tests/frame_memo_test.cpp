// A tick whose frame is drawn from the same things as the one on show draws nothing; a change of
// anything a frame is drawn from draws it again, as a fresh draw would.

#include "close_look_menu.h"
#include "panel_functions.h"
#include "sheet_functions.h"
#include "viewer_fixture.h"

#include <QAction>
#include <QApplication>

#include <functional>
#include <vector>

using namespace viewertest;

namespace {

// Tells a drawn tick from a skipped one by the panel's count of presented frames, and compares
// what was shown by copying the pixels.
class FrameMemoTest : public ViewerFixture {
protected:
    std::uint64_t presents() { return ui().Panel1->presents(); }
    // Empty when the panel has no frame yet. The copy keeps the old picture for comparison after
    // later ticks.
    std::vector<std::uint32_t> pixels()
    {
        auto frame = ui().Panel1->lastFrame();
        return frame ? std::vector<std::uint32_t>(frame->pixels.begin(), frame->pixels.end())
                     : std::vector<std::uint32_t>{};
    }
    // The tick after `change` presents, and shows what a frame drawn from scratch shows; the tick
    // after that presents nothing.
    void expectDrawnAnew(const char* what, const std::function<void()>& change)
    {
        change();
        // Read after the change, so anything the change itself presents, a resize for instance, is
        // not counted as the tick's.
        const std::uint64_t before = presents();
        tick();
        EXPECT_EQ(presents(), before + 1) << what << ": drawn";
        const std::vector<std::uint32_t> shown = pixels();
        tick();
        EXPECT_EQ(presents(), before + 1) << what << ": then not again";
        // Forces the next tick to draw although nothing changed. Equal pixels then show that the
        // earlier draw had taken in the whole change.
        form->Functions().redraw();
        tick();
        EXPECT_TRUE(pixels() == shown) << what << ": as a fresh draw shows it";
    }
};

TEST_F(FrameMemoTest, AnUnchangedFrameIsNotDrawnAgainAndEveryInputDrawsIt)
{
    startOnFourTiles(4);
    tick();
    const std::uint64_t first = presents();
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(presents(), first) << "a paused frame is presented once";

    vexil::viewer::PanelFunctions& f = form->Functions();
    // The changes pile up in this order: opacity is tried with the onion skin already on, and the
    // frame count drops to 2 while frame 1 is current, which keeps that frame valid. Margin and
    // spacing are altered one at a time, (1, 0) and then (1, 1).
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"next frame", [&] { ui().Button5->click(); }},
        {"X", [&] { ui().SpinEdit5->setValue(9); }},
        {"Y", [&] { ui().SpinEdit6->setValue(7); }},
        {"zoom", [&] { f.zoom().set(4); }},
        {"background", [&] { ui().Panel2->setColor(QColor(10, 20, 30)); }},
        {"checkerboard", [&] { f.checkerboardAction()->trigger(); }},
        {"onion skin", [&] { f.closeLookMenu().onionSkinAction()->trigger(); }},
        {"onion next", [&] { f.closeLookMenu().onionNextAction()->trigger(); }},
        {"frame count", [&] { ui().SpinEdit3->setValue(2); }},
        {"onion opacity", [&] { f.closeLookMenu().onionOpacityAction(50)->trigger(); }},
        {"pixel grid", [&] { f.closeLookMenu().pixelGridAction()->trigger(); }},
        {"flip", [&] { f.closeLookMenu().flipHorizontalAction()->trigger(); }},
        {"tile width", [&] { ui().SpinEdit1->setValue(4); }},
        {"grid margin", [&] { f.sheetFunctions().layout().setGrid(1, 0); }},
        {"grid spacing", [&] { f.sheetFunctions().layout().setGrid(1, 1); }},
        {"colour key",
         [&] {
             ui().CheckBox1->click();
             // Lets a load started by the click finish before the presents are counted.
             form->WaitForLoad();
         }},
        {"window size", [&] { form->resize(form->width() + 40, form->height() + 20); }},
    };
    for (const auto& c : changes)
        expectDrawnAnew(c.what, c.change);
}

TEST_F(FrameMemoTest, AFrameDroppedWhileMinimisedIsDrawnOnceTheWindowShowsAgain)
{
    startOnFourTiles(4);
    tick();
    EXPECT_EQ(shown(6, 6), 0xFF0000u);
    form->setWindowState(Qt::WindowMinimized);
    ui().Button5->click();
    // This frame never reaches the screen. If it were remembered as shown, the tick after
    // restoring would find nothing changed and leave the red tile standing.
    tick();
    form->setWindowState(Qt::WindowNoState);
    tick();
    EXPECT_EQ(shown(6, 6), 0x00FF00u) << "the next tile, not the one shown before";
}

}  // namespace
