// The kit on the real software device: what reaches the window, what a screenshot holds, and
// that nothing counted is left behind.

#include <vexil/kit/VexilImageList.h>
#include <vexil/kit/VexilScreen.h>

#include "kit_test_support.h"
#include <vexil/testing/bmp_builder.h>

#include <vexil/bitmap/picture.h>
#include <vexil/d3d/present_target.h>
#include <vexil/testing/headless_present_target.h>
#include <vexil/testing/temp_dir.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using vexil::kit::TImageListItem;
using vexil::kit::TVexilImageList;
using vexil::kit::TVexilScreen;

namespace {

// Written without an alpha byte, so it can be compared directly with what shown() returns.
constexpr std::uint32_t magenta = 0xFF00FF;

// A 2 x 1 sheet of 4 x 4 tiles: tile 0 red, tile 1 green with a magenta middle column.
std::uint32_t sheetPixel(int x, int y)
{
    (void)y;
    if (x < 4)
        return 0xFF0000;
    // Sheet column 5 is column 1 within tile 1, so with the tile drawn at x the magenta lands at x
    // + 1.
    return x == 5 ? magenta : 0x00FF00;
}

// Draws into a headless 16 x 8 window through the software device. The list holds a pointer to the
// screen and the screen one to the window, so the members are declared in the order window,
// screen, list and would also be destroyed safely in reverse.
class KitRender : public kittest::KitApplicationFixture {
protected:
    void SetUp() override
    {
        KitApplicationFixture::SetUp();
        window = std::make_unique<vexil::testing::HeadlessPresentTarget>(vexil::d3d::ClientSize{16, 8}, POINT{30, 20});
        screen = std::make_unique<TVexilScreen>(nullptr, vexil::d3d::softwareDirect3D());
        screen->SetWidth(16);
        screen->SetHeight(8);
        screen->SetBpp(32);
        screen->SetWindowHandle(window.get());
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, where
        // resetting a null list does no harm.
        ASSERT_TRUE(screen->Initialize());
        list = std::make_unique<TVexilImageList>(nullptr, vexil::d3d::softwareDirect3D());
        list->SetVexilScreen(screen.get());
        list->Initialize();

        // The list keeps ownership; `item` is a plain pointer that must not be used after
        // list.reset().
        item = list->ImageList().Add();
        vexil::bitmap::TPicture picture;
        picture.LoadFromBytes(vexil::testing::makeBmp(8, 4, sheetPixel), "sheet.bmp");
        item->SetPicture(picture);
        item->SetTileWidth(4);
        item->SetTileHeight(4);
        // No texture is built here: each test calls BuildTexture itself, after its own changes to
        // the item.
        item->SetTransparentColor(magenta);
    }

    void TearDown() override
    {
        list.reset();
        screen.reset();
        // Counted only after the list and the screen are gone, since both hold Direct3D objects
        // until then. The check below it makes an error box during a test fail that test, even if
        // its body looks at pixels only.
        EXPECT_EQ(vexil::d3d::Unknown::liveObjects(), liveBefore()) << "every counted object is gone";
        EXPECT_TRUE(messages->shown().empty());
    }

    // One frame as the viewer draws it: clear to blue, pattern at (x, y), present.
    void frame(int pattern, int x, int y)
    {
        screen->BeginScene();
        // The arguments run R, G, B, A, so the background reads as 0x0000FF in shown().
        screen->Clear(0, 0, 255, 255);
        list->BeginDraw();
        item->Draw(x, y, pattern);
        list->EndDraw();
        screen->EndScene();
    }

    std::uint32_t shown(int x, int y) const
    {
        auto frame = window->lastFrame();
        // Rows follow one another from the top, so (9, 2) in a window 16 wide is index 2 * 16 + 9
        // = 41. The mask drops the top byte, which the tests do not compare. A frame must have
        // been presented first, as the pointer is not checked.
        return frame->pixels[std::size_t(y) * std::size_t(frame->width) + std::size_t(x)] & 0xFFFFFF;
    }

    std::unique_ptr<vexil::testing::HeadlessPresentTarget> window;
    std::unique_ptr<TVexilScreen> screen;
    std::unique_ptr<TVexilImageList> list;
    TImageListItem* item = nullptr;
};

TEST_F(KitRender, ATileLandsAtItsPositionWithTheColorKeyOnAndOff)
{
    for (bool transparent : {true, false}) {
        item->SetTransparent(transparent);
        // The colour key is applied while the texture is made, so switching transparency needs a
        // rebuild before the next frame.
        item->BuildTexture();
        // Tile 1 at (9, 2) covers x 9 to 12 and y 2 to 5. The pixels checked below lie on its
        // edges and just outside them, so a shift by one pixel would show.
        frame(1, 9, 2);
        ASSERT_NE(window->lastFrame(), nullptr);
        EXPECT_EQ(window->lastFrame()->width, 16);
        EXPECT_EQ(shown(8, 2), 0x0000FFu) << "left of the tile: background";
        EXPECT_EQ(shown(9, 2), 0x00FF00u);
        EXPECT_EQ(shown(10, 5), transparent ? 0x0000FFu : magenta) << "the keyed column";
        EXPECT_EQ(shown(12, 5), 0x00FF00u);
        EXPECT_EQ(shown(13, 2), 0x0000FFu) << "right of the tile";
        EXPECT_EQ(shown(9, 6), 0x0000FFu) << "below the tile";
    }
}

TEST_F(KitRender, ResetSwapChainPresentsAtTheNewSize)
{
    item->BuildTexture();
    window->resize({24, 12});
    screen->SetWidth(24);
    screen->SetHeight(12);
    // The new Width and Height are only stored by the setters; this call is what puts them to use,
    // so it has to follow them.
    screen->ResetSwapChain();
    // The tile covers x 20 to 23 and y 8 to 11, which ends exactly in the new bottom right corner
    // and lies wholly outside the old 16 x 8 area.
    frame(0, 20, 8);
    auto presented = window->lastFrame();
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(presented->width, 24);
    EXPECT_EQ(presented->height, 12);
    EXPECT_EQ(shown(20, 8), 0xFF0000u) << "the tile keeps its pixel position, unstretched";
    EXPECT_EQ(shown(23, 11), 0xFF0000u);
    EXPECT_EQ(shown(19, 8), 0x0000FFu);
}

TEST_F(KitRender, AScreenshotHoldsTheFramePresentedBefore)
{
    item->BuildTexture();
    frame(0, 0, 0);  // what the screen shows when the shot is taken
    const vexil::testing::TempDir folder;
    const auto path = folder / "vexil_kit_screenshot.bmp";
    screen->SetScreenshotFileName(path.string());
    screen->SetScreenshotPending(true);
    // Draws the green tile where the red one was, so a shot taken after this frame's present would
    // have green at pixel 0 instead of red.
    frame(1, 0, 0);
    EXPECT_FALSE(screen->ScreenshotPending());

    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto decoded = vexil::bitmap::decodeBmp(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.value.width, 16);
    ASSERT_EQ(decoded.value.height, 8);
    EXPECT_EQ(decoded.value.pixels[0] & 0xFFFFFF, 0xFF0000u) << "tile 0, from the frame before";
    // Index 5 is (5, 0), just right of the 4-pixel tile, so it holds the blue background.
    EXPECT_EQ(decoded.value.pixels[5] & 0xFFFFFF, 0x0000FFu);
}

TEST_F(KitRender, AStripOf129FramesLoadsFromItsFileAndItsLastFrameDraws)
{
    // One row of 129 frames of 64 x 64 (8256 x 64); frame f is coloured 0x20, f, f.
    const vexil::testing::TempDir folder;
    const auto path = folder / "strip.bmp";
    {
        // Multiplying by 0x101 puts the frame number into both green and blue: frame 128 gives
        // 0x200000 + 0x80 * 0x101 = 0x208080.
        const auto bytes =
            vexil::testing::makeBmp(8256, 64, [](int x, int) { return 0x200000u + std::uint32_t(x / 64) * 0x101u; });
        // The stream is closed at the end of this block, so the whole file is written out before
        // LoadFromFile reads it.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    vexil::bitmap::TPicture strip;
    strip.LoadFromFile(path.string());
    item->SetPicture(strip);
    item->SetTileWidth(64);
    item->SetTileHeight(64);
    item->SetTransparent(false);
    item->BuildTexture();  // TearDown: no "Error creating texture", no Terminate
    EXPECT_FALSE(terminateAsked());
    // Patterns count from 0, so 128 is the last of 129. The 64 x 64 tile is larger than the window
    // and fills all 16 x 8 pixels, which is why the opposite corner is checked too.
    frame(128, 0, 0);
    EXPECT_EQ(shown(0, 0), 0x208080u) << "the 129th frame";
    EXPECT_EQ(shown(15, 7), 0x208080u);
    frame(0, 0, 0);
    EXPECT_EQ(shown(0, 0), 0x200000u);
}

TEST_F(KitRender, AWindowWiderThan16384PixelsKeepsRendering)
{
    item->BuildTexture();
    window->resize({20000, 8});
    screen->SetWidth(20000);
    // Height keeps its 8 from SetUp, matching the resized window, so only Width had to be set.
    screen->ResetSwapChain();  // TearDown: no "Error creating additional Swap Chain"
    EXPECT_FALSE(terminateAsked());
    // The tile covers x 19990 to 19993, well beyond column 16384, so a target cut off at that
    // width would not show it.
    frame(0, 19990, 2);
    ASSERT_NE(window->lastFrame(), nullptr);
    EXPECT_EQ(window->lastFrame()->width, 20000);
    EXPECT_EQ(shown(19990, 2), 0xFF0000u);
    EXPECT_EQ(shown(19989, 2), 0x0000FFu);
}

TEST_F(KitRender, AScreenshotOverAReadOnlyFileLeavesItAndTheScreenCarriesOn)
{
    item->BuildTexture();
    frame(0, 0, 0);
    const vexil::testing::TempDir folder;
    const auto path = folder / "vexil_kit_screenshot.bmp";
    // The length is given because the text contains a zero byte, where a plain C string would end:
    // 11 characters, CR, LF, the zero and 0xFF make 15.
    const std::string old("BM old shot\r\n\0\xFF", 15);
    vexil::testing::writeFile(path, old);
    // Read-only for root too, which is how CI runs: the file could not be overwritten in place.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    screen->SetScreenshotFileName(path.string());
    screen->SetScreenshotPending(true);
    frame(1, 0, 0);
    EXPECT_FALSE(screen->ScreenshotPending()) << "a failed write is not retried at every frame";
    EXPECT_EQ(vexil::testing::readFile(path), old);
    // The one entry is the old file itself; a leftover from the failed write would raise the
    // count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1) << "no temporary file left";
    // The frame before had its tile at x 0 to 3 and blue at (8, 0), so red there proves that this
    // new frame was presented.
    frame(0, 8, 0);
    EXPECT_EQ(shown(8, 0), 0xFF0000u) << "the screen still presents";
}

}  // namespace
