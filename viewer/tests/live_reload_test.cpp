// Live reload: the sheet on show follows its file on disk, keeping every setting of the window.

#include "panel_functions.h"
#include "sheet_loader.h"
#include "viewer_fixture.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QTest>

#include <filesystem>
#include <functional>

using namespace viewertest;

namespace {

class LiveReloadTest : public ViewerFixture {
protected:
    // Four 8 x 8 tiles in a row, all of one colour.
    std::string sheetOf(const std::string& name, std::uint32_t color, int tiles = 4)
    {
        return writeSheet(name, 8 * tiles, 8, [color](int, int) { return color; });
    }
    // Processes events and draws until `done` holds, for at most three seconds.
    bool waitFor(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(3000);
        while (!deadline.hasExpired()) {
            QTest::qWait(20);
            if (!form->Loader().busy()) {
                tick();
                if (done())
                    return true;
            }
        }
        return false;
    }
    // Starts on a red sheet and changes every setting away from what a load gives.
    std::string startWithSettings()
    {
        const std::string path = sheetOf("sheet.bmp", 0xFF0000);
        start(path);
        ui().SpinEdit1->setValue(8);
        ui().SpinEdit2->setValue(8);
        ui().SpinEdit3->setValue(4);
        ui().SpinEdit4->setValue(33);
        ui().SpinEdit5->setValue(10);
        ui().SpinEdit6->setValue(12);
        form->Functions().zoom().set(2);
        ui().Button6->click();  // frame 3
        tick();
        EXPECT_EQ(shown(10, 12), 0xFF0000u);
        return path;
    }
    void expectSettingsKept(int frameIndex = 3)
    {
        EXPECT_EQ(ui().SpinEdit1->value(), 8);
        EXPECT_EQ(ui().SpinEdit2->value(), 8);
        EXPECT_EQ(ui().SpinEdit3->value(), 4);
        EXPECT_EQ(ui().SpinEdit4->value(), 33);
        EXPECT_EQ(form->VexilImageList().ImageList().Items(0)->TileWidth(), 8);
        EXPECT_EQ(form->VexilImageList().ImageList().Items(0)->TileHeight(), 8);
        EXPECT_EQ(form->Functions().zoom().factor(), 2);
        EXPECT_EQ(form->playback().FrameIndex, frameIndex);
        EXPECT_TRUE(messages->shown().empty()) << "no error box";
    }
};

TEST_F(LiveReloadTest, AWriteInPlaceAndRenamesOverAreShownWithTheSettingsKept)
{
    const std::string path = startWithSettings();
    sheetOf("sheet.bmp", 0x00FF00);  // in place
    ASSERT_TRUE(waitFor([&] { return shown(10, 12) == 0x00FF00u; })) << "written in place";
    expectSettingsKept();
    EXPECT_EQ(shown(25, 27), 0x00FF00u) << "still zoomed 2x";
    EXPECT_EQ(shown(26, 28), 0x000000u);
    EXPECT_TRUE(form->Functions().note().startsWith("Reloaded ")) << form->Functions().note().toStdString();

    // Replaced by a rename, twice: the watch follows the new file each time.
    for (const std::uint32_t color : {0x0000FFu, 0xFFFFFFu}) {
        std::filesystem::rename(sheetOf("next.bmp", color), path);
        ASSERT_TRUE(waitFor([&] { return shown(10, 12) == color; })) << "renamed over: " << std::hex << color;
        expectSettingsKept();
    }
    EXPECT_EQ(ui().Edit1->text().toStdString(), path);
}

TEST_F(LiveReloadTest, ABrokenFileKeepsThePictureAndTheNextGoodSaveIsShown)
{
    const std::string path = startWithSettings();
    vexil::testing::writeFile(path, "BM half a header");
    ASSERT_TRUE(waitFor([&] { return form->Functions().note().startsWith("Reload failed: "); }));
    EXPECT_EQ(shown(10, 12), 0xFF0000u) << "the last good picture stays";
    expectSettingsKept();

    sheetOf("sheet.bmp", 0x00FF00, 2);  // two tiles now: frame 3 is beyond them
    ASSERT_TRUE(waitFor([&] { return shown(10, 12) == 0x00FF00u; }));
    expectSettingsKept(1);
}

TEST_F(LiveReloadTest, TurnedOffTheFileOnShowStays)
{
    const std::string path = startWithSettings();
    QAction* item = form->Functions().liveReloadAction();
    ASSERT_TRUE(item->isChecked()) << "on by default";
    item->trigger();
    EXPECT_FALSE(item->isChecked());
    sheetOf("sheet.bmp", 0x00FF00);
    EXPECT_FALSE(waitFor([&] { return shown(10, 12) != 0xFF0000u; }));
    item->trigger();
    sheetOf("sheet.bmp", 0x0000FF);
    EXPECT_TRUE(waitFor([&] { return shown(10, 12) == 0x0000FFu; })) << "on again";
}

// Another sheet opened, in the same folder or another: the watch follows it and lets go of the
// old file.
TEST_F(LiveReloadTest, AnotherSheetOpenedIsFollowedAndTheOldOneNoLonger)
{
    const struct {
        const char* from;
        const char* to;
    } cases[] = {{"first.bmp", "second.bmp"}, {"third.bmp", "other/fourth.bmp"}};
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(std::string(from) + " to " + to);
        // A window of its own, whose note no reload has set yet.
        recreateWithStartFile(sheetOf(from, 0xFF0000));
        form->show();
        form->WaitForLoad();
        open.queue(sheetOf(to, 0x00FF00));
        ui().Button1->click();
        form->WaitForLoad();
        // A texel of the sheet, which is drawn at the drawing position.
        const auto sheetColour = [&] { return shown(ui().SpinEdit5->value() + 1, ui().SpinEdit6->value() + 1); };
        ASSERT_TRUE(waitFor([&] { return sheetColour() == 0x00FF00u; }));
        ASSERT_TRUE(form->Functions().note().isEmpty());

        sheetOf(from, 0x0000FF);
        EXPECT_FALSE(waitFor([&] { return !form->Functions().note().isEmpty(); })) << "the old file is not followed";
        EXPECT_EQ(sheetColour(), 0x00FF00u);
        sheetOf(to, 0xFFFFFF);
        EXPECT_TRUE(waitFor([&] { return sheetColour() == 0xFFFFFFu; })) << "the new one is";
        EXPECT_TRUE(form->Functions().note().startsWith("Reloaded "));
    }
    EXPECT_TRUE(messages->shown().empty());
}

}  // namespace
