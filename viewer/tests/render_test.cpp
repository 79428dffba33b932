// What the ticks put on the panel: colour key, swatches, position and the timer's restarts.

#include "viewer_fixture.h"

#include <QCheckBox>
#include <QPushButton>

using namespace viewertest;
using vexil::app::Color;

namespace {

// Checks what reaches the panel after a swatch, check box or number field changes, and when the
// timer lets a frame through. A change of the colour key rebuilds the texture in the background,
// so those tests call WaitForLoad and then tick before they read pixels; background and position
// need only the tick. The clock and the colour dialog are under the test's control: time moves
// when clock.now is raised, and the dialog gives the answers queued for it.
TEST_F(ViewerFixture, TogglingTheColorKeyRebuildsTheTexture)
{
    startOnFourTiles(4);
    tick();
    EXPECT_EQ(shown(5, 5), 0x000000u) << "keyed: the background shows";
    ui().CheckBox1->click();
    form->WaitForLoad();
    EXPECT_FALSE(form->VexilImageList().ImageList().Items(0)->Transparent());
    tick();
    EXPECT_EQ(shown(5, 5), magenta);
    // Only the key colour's pixels may change; the red beside the corner is the same with the key
    // on or off.
    EXPECT_EQ(shown(6, 5), 0xFF0000u);
    ui().CheckBox1->click();
    form->WaitForLoad();
    tick();
    EXPECT_EQ(shown(5, 5), 0x000000u);
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(ViewerFixture, TheTransparentSwatchWorksOnlyWhileTheKeyIsOn)
{
    startOnFourTiles(4);
    ui().CheckBox1->click();  // off
    form->WaitForLoad();
    ui().Panel3->OnClick(ui().Panel3);
    form->WaitForLoad();
    EXPECT_TRUE(color.requests().empty()) << "no dialog while unchecked";
    EXPECT_EQ(ui().Panel3->color(), QColor(255, 0, 255));

    ui().CheckBox1->click();  // on

    form->WaitForLoad();
    color.queue(Color::fromRgb(255, 0, 0));
    ui().Panel3->OnClick(ui().Panel3);
    form->WaitForLoad();
    // Counts the whole test, so it also shows that the click with the key off never asked.
    ASSERT_EQ(color.requests().size(), 1u);
    EXPECT_EQ(color.requests()[0].color, Color::fromRgb(255, 0, 255)) << "preset to the swatch";
    EXPECT_EQ(ui().Panel3->color(), QColor(255, 0, 0));
    // This value has red in its low byte, the reverse of shown(), where red is 0xFF0000.
    EXPECT_EQ(form->VexilImageList().ImageList().Items(0)->TransparentColor(), 0x0000FF);
    tick();
    EXPECT_EQ(shown(6, 5), 0x000000u) << "red is keyed now";
    EXPECT_EQ(shown(5, 5), magenta) << "and magenta is not";

    // Cancelled: nothing changes.
    ui().Panel3->OnClick(ui().Panel3);
    form->WaitForLoad();
    EXPECT_EQ(ui().Panel3->color(), QColor(255, 0, 0));
}

TEST_F(ViewerFixture, TheBackgroundSwatchColorsTheNextFrame)
{
    startOnFourTiles(4);
    color.queue(Color::fromRgb(10, 20, 30));
    ui().Panel2->OnClick(ui().Panel2);
    EXPECT_EQ(color.requests().at(0).color, Color::fromRgb(0, 0, 0));
    EXPECT_EQ(ui().Panel2->color(), QColor(10, 20, 30));
    tick();
    // 10, 20 and 30 are 0x0A, 0x14 and 0x1E. The point is far outside the 8 x 8 tile, so only the
    // background can be there.
    EXPECT_EQ(shown(100, 100), 0x0A141Eu);
    EXPECT_EQ(shown(5, 5), 0x0A141Eu) << "the keyed corner shows the new background";
}

TEST_F(ViewerFixture, TheFrameLandsAtXAndY)
{
    startOnFourTiles(4);
    ui().SpinEdit5->setValue(40);
    ui().SpinEdit6->setValue(30);
    ui().Button5->click();  // the green tile
    tick();
    EXPECT_EQ(shown(41, 30), 0x00FF00u);
    // The tile covers x 40 to 47 and y 30 to 37: this is its last pixel, and the next two points
    // lie just right of it and just above it.
    EXPECT_EQ(shown(47, 37), 0x00FF00u);
    EXPECT_EQ(shown(48, 37), 0x000000u);
    EXPECT_EQ(shown(41, 29), 0x000000u);
}

TEST_F(ViewerFixture, ChangingXRestartsTheTimerAndYDoesNot)
{
    startOnFourTiles(4);
    auto& timer = form->VexilTimer();
    const std::int64_t started = timer.LastFrameTime();
    // Without moving the clock a restart would record the same time as before and go unnoticed. Y
    // comes first because X resets the time it is compared with.
    clock.now += 7'000'000;
    ui().SpinEdit6->setValue(9);  // Y
    EXPECT_EQ(timer.LastFrameTime(), started);
    ui().SpinEdit5->setValue(9);  // X
    EXPECT_EQ(timer.LastFrameTime(), clock.now) << "re-enabled: measured from now";
    EXPECT_TRUE(timer.Enabled());

    // The frame-rate field does the same and sets all three rates.
    ui().SpinEdit4->setValue(50);
    EXPECT_EQ(timer.TargetFPS(), 50);
    EXPECT_EQ(timer.MinFPS(), 50);
    EXPECT_EQ(timer.MaxFPS(), 50);
    // Ticks are nanoseconds: 1,000,000,000 / 50.
    EXPECT_EQ(timer.TargetTicks(), 20'000'000);
}

TEST_F(ViewerFixture, TheRealIdleLoopTicksAtTheFrameRate)
{
    startOnFourTiles(4);
    ui().CheckBox2->click();  // loop
    // The clock moves by hand here, so the loop must not sleep by the real one between frames.
    auto& application = vexil::app::Application::instance();
    application.setIdleWaiting(vexil::app::IdleWaiting::busy);
    // 20 frames per second: moving the clock by one period lets exactly one tick through.
    for (int i = 1; i <= 5; ++i) {
        clock.now += 50'000'000;
        // More passes than one tick needs: the clock stands still during them, so a loop that
        // ticked on every pass would overshoot the expected frame.
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::processEvents();
        EXPECT_EQ(form->playback().FrameIndex, i % 4) << "after period " << i;
    }
    // The application object is shared by the whole process, so the waiting mode is put back for
    // the tests that follow.
    application.setIdleWaiting(vexil::app::IdleWaiting::sleep);
}

TEST_F(ViewerFixture, ATileWidthTypedAsZeroTakesThePicturesWidth)
{
    startOnFourTiles(4);
    ui().SpinEdit1->setText("0");
    // The sheet is four tiles of 8 pixels, 32 in all.
    EXPECT_EQ(form->VexilImageList().ImageList().Items(0)->TileWidth(), 32);
    ui().SpinEdit1->setText("x");  // no integer: reads as the minimum
    EXPECT_EQ(form->VexilImageList().ImageList().Items(0)->TileWidth(), 1);
}

}  // namespace
