// Stepping, playing and looping, tick by tick, through the window's buttons and its timer.

#include "viewer_fixture.h"

#include <vexil/testing/row_name.h>

#include <QCheckBox>
#include <QPushButton>

#include <string>
#include <vector>

using namespace viewertest;

namespace {

struct StepRow {
    const char* name;
    int frameCount;
    // Buttons clicked in order ("First", "Previous", "Next", "Last", "Animation", "tick"), each
    // followed by the frame index it leaves.
    std::vector<std::pair<std::string, int>> steps;
};

class Stepping : public ViewerFixture, public ::testing::WithParamInterface<StepRow> {
protected:
    void act(const std::string& step)
    {
        if (step == "tick")
            return tick();
        QPushButton* buttons[] = {ui().Button3, ui().Button4, ui().Button5, ui().Button6, ui().Button2};
        for (QPushButton* button : buttons)
            if (button->text().toStdString() == step)
                return button->click();
        FAIL() << "no button " << step;
    }
};

TEST_P(Stepping, MovesTheFrameIndex)
{
    const StepRow& row = GetParam();
    startOnFourTiles(row.frameCount);
    for (const auto& [step, expected] : row.steps) {
        act(step);
        EXPECT_EQ(form->playback().FrameIndex, expected) << "after " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Stepping,
    ::testing::Values(
        StepRow{"oneFrame", 1, {{"Animation", 0}, {"tick", 0}, {"tick", 0}, {"Next", 0}, {"Last", 0}, {"Previous", 0}}},
        StepRow{"eightFrames",
                8,
                {{"Last", 7}, {"Next", 7}, {"Previous", 6}, {"First", 0}, {"Previous", 0}, {"Next", 1}, {"tick", 1}}}),
    vexil::testing::RowName());

struct PlayRow {
    const char* name;
    int frameCount;
    bool loop;
    bool startByLoopBox;      // start by checking "Loop animation" instead of "Animation"
    std::vector<int> frames;  // drawn by the ticks that follow
    bool playingAtEnd;
};

class Playing : public ViewerFixture, public ::testing::WithParamInterface<PlayRow> {};

TEST_P(Playing, AdvancesBeforeEachDraw)
{
    const PlayRow& row = GetParam();
    startOnFourTiles(row.frameCount);
    if (row.startByLoopBox) {
        ui().Button6->click();  // anywhere but frame 0
        ui().CheckBox2->click();
    } else {
        ui().CheckBox2->setChecked(row.loop);
        ui().Button2->click();
    }
    EXPECT_EQ(form->playback().FrameIndex, 0) << "starting draws nothing by itself";
    std::vector<int> drawn;
    for (size_t i = 0; i < row.frames.size(); ++i) {
        tick();
        drawn.push_back(form->playback().FrameIndex);
    }
    EXPECT_EQ(drawn, row.frames);
    EXPECT_EQ(form->playback().Playing, row.playingAtEnd);
}

INSTANTIATE_TEST_SUITE_P(Ticks, Playing,
                         ::testing::Values(PlayRow{"once", 4, false, false, {1, 2, 3, 3, 3}, false},
                                           PlayRow{"looped", 4, true, false, {1, 2, 3, 0, 1, 2, 3, 0}, true},
                                           PlayRow{"byLoopBox", 3, true, true, {1, 2, 0, 1}, true},
                                           PlayRow{"oneFrameLooped", 1, true, false, {0, 0, 0}, true}),
                         vexil::testing::RowName());

TEST_F(ViewerFixture, UncheckingLoopStopsAtTheCurrentFrame)
{
    startOnFourTiles(4);
    ui().CheckBox2->click();
    tick();
    tick();
    ui().CheckBox2->click();
    EXPECT_FALSE(form->playback().Playing);
    tick();
    EXPECT_EQ(form->playback().FrameIndex, 2);
}

TEST_F(ViewerFixture, LoweringTheFrameCountBelowTheCurrentFrame)
{
    startOnFourTiles(8);
    ui().Button6->click();
    ui().Button4->click();
    EXPECT_EQ(form->playback().FrameIndex, 6);
    ui().SpinEdit3->setValue(4);
    ui().Button5->click();
    EXPECT_EQ(form->playback().FrameIndex, 6) << "Next does nothing";
    ui().Button6->click();
    EXPECT_EQ(form->playback().FrameIndex, 3) << "Last moves to the new last frame";

    // Playing at frame 6 of now 4: the next tick stops, or starts over when looping.
    for (bool loop : {false, true}) {
        ui().SpinEdit3->setValue(8);
        ui().Button2->click();
        for (int i = 0; i < 6; ++i)
            tick();
        ASSERT_EQ(form->playback().FrameIndex, 6);
        ui().SpinEdit3->setValue(4);
        ui().CheckBox2->blockSignals(true);  // only the state matters to the tick
        ui().CheckBox2->setChecked(loop);
        ui().CheckBox2->blockSignals(false);
        tick();
        EXPECT_EQ(form->playback().Playing, loop);
        EXPECT_EQ(form->playback().FrameIndex, loop ? 0 : 6);
    }
}

TEST_F(ViewerFixture, FramesBeyondTheTilesDrawTheRectangleBelowTheLastRow)
{
    startOnFourTiles(6);
    ui().SpinEdit6->setValue(20);
    ui().Button6->click();  // frame 5 of a sheet with 4 tiles
    tick();
    // Pattern 5 lies below the sheet: nothing of the sheet lands on the panel.
    EXPECT_EQ(shown(6, 21), 0x000000u);
    ui().Button3->click();
    tick();
    EXPECT_EQ(shown(6, 21), 0xFF0000u);
}

}  // namespace
