// What the window shows is the state it is in: the loop box and playback agree after a load, and
// the status line follows every field at once.

#include "grid_dialog.h"
#include "panel_functions.h"
#include "sheet_functions.h"
#include "status_line.h"
#include "viewer_fixture.h"

#include <QAction>
#include <QSpinBox>

using namespace viewertest;

namespace {

class WindowStateTest : public ViewerFixture {};

TEST_F(WindowStateTest, LoadingASheetUnticksLoopAsItStopsPlayback)
{
    startOnFourTiles(4);
    ui().CheckBox2->click();
    tick();
    ASSERT_TRUE(form->playback().Playing);
    open.queue(fourTileSheet());
    ui().Button1->click();
    form->WaitForLoad();
    EXPECT_FALSE(form->playback().Playing);
    EXPECT_FALSE(ui().CheckBox2->isChecked()) << "the box says what playback does";
    ui().SpinEdit1->setValue(8);
    ui().SpinEdit3->setValue(4);
    ui().Button2->click();  // "Animation" plays once and stops on the last frame
    for (int i = 0; i < 6; ++i)
        tick();
    EXPECT_EQ(form->playback().FrameIndex, 3);
    EXPECT_FALSE(form->playback().Playing);
}

TEST_F(WindowStateTest, TheStatusLineFollowsEveryFieldWithoutWaitingForAFrame)
{
    startOnFourTiles(4);
    vexil::viewer::PanelFunctions& functions = form->Functions();
    functions.statusLineAction()->trigger();
    tick();
    const auto text = [&] { return functions.statusLine().text().toStdString(); };
    EXPECT_NE(text().find("Frame 1 of 4"), std::string::npos) << text();
    EXPECT_NE(text().find("4 × 1 tiles of 8 × 8"), std::string::npos) << text();
    ui().SpinEdit1->setValue(16);
    EXPECT_NE(text().find("2 × 1 tiles of 16 × 8"), std::string::npos) << text();
    ui().SpinEdit3->setValue(2);
    EXPECT_NE(text().find("Frame 1 of 2"), std::string::npos) << text();
    functions.sheetFunctions().gridAction()->trigger();
    functions.sheetFunctions().gridDialog()->spacingField()->setValue(1);
    EXPECT_NE(text().find("margin 0, spacing 1"), std::string::npos) << text();
    functions.guessGridAction()->trigger();
    EXPECT_NE(text().find("Grid 8 × 8, 4 frames"), std::string::npos) << text();
}

}  // namespace
