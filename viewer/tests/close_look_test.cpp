// Looking closely on the real window: the onion skin, the pixel grid and the flips, pixel by
// pixel, and the flips in the export.

#include "animation_frames.h"
#include "close_look.h"
#include "close_look_menu.h"
#include "panel_functions.h"
#include "viewer_fixture.h"

#include <gif_lib.h>

#include <QAction>
#include <QApplication>
#include <QTest>

using namespace viewertest;

namespace {

// Checks what the window draws by working out the same picture independently. encodedTexel paints
// a sheet on which a texel's colour tells its tile and place; texel and keyed read that formula
// back, over repeats the blending, and mismatches walks the magnified tile on screen and compares
// pixel by pixel. The window tests change a setting, call tick to have a frame drawn and only then
// read pixels. Menu items and keys are toggles, so a test that goes round a loop has to switch off
// what it switched on. The last test flips plain numbers without a window.
constexpr int tileSize = 8;

// Four 8 x 8 tiles in a row whose texels say which tile and which texel they are; tile t keys
// out the texels where (x + y) % 4 == t, so each frame shows its neighbours through its own holes.
std::uint32_t encodedTexel(int x, int y)
{
    // x counts across the whole sheet: x = 18 is tile 2, texel 2. At y = 0 the sum 2 + 0 leaves 2,
    // the tile's own number, so this texel is a hole.
    const int tile = x / tileSize, tx = x % tileSize;
    if ((tx + y) % 4 == tile)
        return magenta;
    // Red tells the tile (0x20, 0x50, 0x80, 0xB0), green the column and blue the row. Green and
    // blue reach 8 + 7 * 28 = 204 at most, so no channel spills into the next, and no colour is
    // black or magenta.
    return std::uint32_t(0x200000 + tile * 0x300000 + tx * 0x1C00 + y * 0x1C + 0x0808);
}

// One channel of a texel at alpha `a` over `under`, as the sprite's blend rounds.
std::uint32_t over(std::uint32_t texel, std::uint32_t under, int a)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t s = (texel >> shift) & 0xFF, d = (under >> shift) & 0xFF;
        // Adding 127 before dividing by 255 rounds to the nearest value: 128 at alpha 77 over
        // black is 9856 / 255 = 38.65 and gives 39. A rounding that differs from the drawing by
        // one would fail the exact comparisons.
        result |= ((s * std::uint32_t(a) + d * std::uint32_t(255 - a) + 127) / 255) << shift;
    }
    return result;
}

class CloseLookTest : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        // The sheet is opened before tile size and frame count are set, so the fields describe the
        // sheet on show.
        start(writeSheet("encoded.bmp", 4 * tileSize, tileSize, encodedTexel));
        ui().SpinEdit1->setValue(tileSize);
        ui().SpinEdit2->setValue(tileSize);
        ui().SpinEdit3->setValue(4);
    }
    vexil::viewer::CloseLookMenu& items() { return form->Functions().closeLookMenu(); }
    // The texel of tile `tile` at (tx, ty), keyed texels as the black background.
    static std::uint32_t texel(int tile, int tx, int ty)
    {
        const std::uint32_t c = encodedTexel(tile * tileSize + tx, ty);
        // Black stands for the background here and cannot be mistaken for a texel, as the sheet
        // has no black one.
        return c == magenta ? 0u : c;
    }
    // texel gives 0 for a hole, which does not say what lies underneath; the onion skin needs to
    // know that there is a hole to look through.
    static bool keyed(int tile, int tx, int ty) { return encodedTexel(tile * tileSize + tx, ty) == magenta; }
    // Compares every pixel of the tile's square at (5, 5) with expected(tx, ty) for its texel.
    template <class Expected>
    int mismatches(int zoom, Expected expected)
    {
        int wrong = 0;
        for (int y = 0; y < tileSize * zoom; ++y)
            for (int x = 0; x < tileSize * zoom; ++x)
                if (shown(5 + x, 5 + y) != expected(x / zoom, y / zoom)) {
                    // The first four wrong pixels are reported one by one and the rest only
                    // counted, so a shifted picture does not flood the log. ADD_FAILURE does not
                    // stop the walk.
                    if (++wrong < 5)
                        ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << shown(5 + x, 5 + y)
                                      << " instead of " << expected(x / zoom, y / zoom);
                }
        return wrong;
    }
};

TEST_F(CloseLookTest, TheOnionSkinShowsTheNeighboursAtThirtyPercentUnderTheFrame)
{
    ui().Button5->click();
    ui().Button5->click();  // frame 2
    const int a = vexil::viewer::onionAlpha(30);
    // 30 percent of 255 is 76.5, rounded up; 50 percent gives the 128 used further down in the
    // same way.
    EXPECT_EQ(a, 77);
    for (int zoom : {1, 2}) {
        form->Functions().zoom().set(zoom);
        QTest::keyClick(ui().Panel1, Qt::Key_O);
        ASSERT_TRUE(items().onionSkinAction()->isChecked());
        tick();
        EXPECT_EQ(mismatches(zoom,
                             [&](int tx, int ty) {
                                 // A texel has one value of (tx + ty) % 4 and is a hole in one
                                 // tile only, so frame 1 can be seen through every hole of frame
                                 // 2.
                                 return keyed(2, tx, ty) ? (keyed(1, tx, ty) ? 0u : over(texel(1, tx, ty), 0, a))
                                                         : texel(2, tx, ty);
                             }),
                  0)
            << "the previous frame only, " << zoom << "x";

        items().onionNextAction()->trigger();
        tick();
        EXPECT_EQ(mismatches(zoom,
                             [&](int tx, int ty) {
                                 if (!keyed(2, tx, ty))
                                     return texel(2, tx, ty);
                                 // The previous frame is laid down first and the next one blended
                                 // over it; the order shows in the result. At the hole (2, 0) red
                                 // is 80 in tile 1 and 176 in tile 3: 80 becomes 24 over black,
                                 // then 176 over that gives 70. The other way round it would be
                                 // 61.
                                 const std::uint32_t previous = keyed(1, tx, ty) ? 0u : over(texel(1, tx, ty), 0, a);
                                 return keyed(3, tx, ty) ? previous : over(texel(3, tx, ty), previous, a);
                             }),
                  0)
            << "the next one over it, " << zoom << "x";
        // Both toggles go back to off, so the next zoom starts from the same state and the key
        // press there switches the skin on again.
        items().onionNextAction()->trigger();
        QTest::keyClick(ui().Panel1, Qt::Key_O);
        tick();
        EXPECT_EQ(mismatches(zoom, [&](int tx, int ty) { return texel(2, tx, ty); }), 0) << "off again";
    }

    // Another opacity, and the first frame has no previous one.
    items().onionOpacityAction(50)->trigger();
    // The next frame was switched off in the loop, so only the previous one shows, now at 50
    // percent.
    items().onionSkinAction()->trigger();
    form->Functions().zoom().set(1);
    tick();
    EXPECT_EQ(shown(5 + 2, 5 + 0), over(texel(1, 2, 0), 0, 128)) << "texel (2, 0) is keyed in frame 2";
    ui().Button3->click();
    tick();
    // The holes of frame 0 must be black: the skin does not wrap round and show the last frame as
    // the previous one.
    EXPECT_EQ(mismatches(1, [&](int tx, int ty) { return texel(0, tx, ty); }), 0);

    // Nor has the last frame a next one, though the sheet holds another tile after it.
    ui().SpinEdit3->setValue(3);
    // With three frames, frame 2 is the last. Tile 3 is still on the sheet, and reading the next
    // tile without looking at the frame count would show it through the holes.
    items().onionNextAction()->trigger();
    ui().Button5->click();
    ui().Button5->click();
    tick();
    EXPECT_EQ(mismatches(1,
                         [&](int tx, int ty) {
                             return keyed(2, tx, ty) ? (keyed(1, tx, ty) ? 0u : over(texel(1, tx, ty), 0, 128))
                                                     : texel(2, tx, ty);
                         }),
              0)
        << "the last of three frames";
}

TEST_F(CloseLookTest, TheGridLiesOnTheEdgesOfTheSourcePixelsFromFourTimesOn)
{
    ui().Button5->click();
    // Zoom 3 is the case below the limit, where switching the grid on must change nothing.
    for (int zoom : {3, 4, 6}) {
        form->Functions().zoom().set(zoom);
        tick();
        // The picture without the grid is kept as the base, so the expected values need only the
        // lines blended over it.
        const auto frame = ui().Panel1->lastFrame();
        items().pixelGridAction()->trigger();
        tick();
        const int size = tileSize * zoom;
        int wrong = 0;
        // The tile lies at (5, 5); the grid's last line just after it.
        for (int y = 0; y < size + 8; ++y) {
            for (int x = 0; x < size + 8; ++x) {
                const std::uint32_t before = frame->pixels[std::size_t(y) * std::size_t(frame->width) + x] & 0xFFFFFF;
                const int gx = x - 5, gy = y - 5;
                // The range is tested before the remainder because -4 % 4 is 0 in C++ and would
                // pass for a line. gx may equal size: that is the closing line, one pixel past the
                // tile.
                const bool inside = gx >= 0 && gx <= size && gy >= 0 && gy <= size;
                const bool column = inside && gx % zoom == 0, row = inside && gy % zoom == 0;
                std::uint32_t expected = before;
                if (zoom >= vexil::viewer::pixelGridMinZoom) {
                    const auto line = [&](bool edge) {
                        const D3DCOLOR c = edge ? vexil::viewer::pixelGridEdge : vexil::viewer::pixelGridLine;
                        // The top byte of the colour is the line's opacity. Where a column and a
                        // row cross, the pixel is blended twice, the column first.
                        expected = over(c & 0xFFFFFF, expected, int(c >> 24));
                    };
                    if (column)
                        line(gx == 0 || gx == size);
                    if (row)
                        line(gy == 0 || gy == size);
                }
                if (shown(x, y) != expected && ++wrong < 5)
                    ADD_FAILURE() << zoom << "x at " << x << ", " << y << ": " << std::hex << shown(x, y)
                                  << " instead of " << expected;
            }
        }
        EXPECT_EQ(wrong, 0) << zoom << "x";
        // Off again, or the base picture of the next zoom would already hold a grid.
        items().pixelGridAction()->trigger();
    }
}

TEST_F(CloseLookTest, FlipsMirrorTheTileAboutItsCentreOnScreenAndInTheExport)
{
    ui().Button5->click();  // frame 1
    form->Functions().zoom().set(2);
    const int last = tileSize - 1;
    QTest::keyClick(ui().Panel1, Qt::Key_H);
    tick();
    // Screen texel tx shows texel 7 - tx of the tile, so column 0 shows column 7. The key presses
    // add up: H, then H and V, and the second H leaves only V.
    EXPECT_EQ(mismatches(2, [&](int tx, int ty) { return texel(1, last - tx, ty); }), 0) << "horizontal";
    QTest::keyClick(ui().Panel1, Qt::Key_V);
    tick();
    EXPECT_EQ(mismatches(2, [&](int tx, int ty) { return texel(1, last - tx, last - ty); }), 0) << "both";
    QTest::keyClick(ui().Panel1, Qt::Key_H);
    tick();
    EXPECT_EQ(mismatches(2, [&](int tx, int ty) { return texel(1, tx, last - ty); }), 0) << "vertical";
    // The tile covers x 5 to 20 at 2x. A mirror about an edge instead of the centre would put it
    // beside this range.
    EXPECT_EQ(shown(4, 5), 0u) << "nothing left of the tile";
    EXPECT_EQ(shown(5 + 2 * tileSize, 5), 0u) << "nor right of it";

    // The export holds the frames as shown: vertically flipped, keyed texels transparent.
    const std::string path = (scratch / "flipped.gif").string();
    save.queue(vexil::testing::TypedFileName(path, 0));
    form->Functions().exportAction()->trigger();
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    // The file is read in only if it could be opened, as && stops at the first false.
    ASSERT_TRUE(gif && DGifSlurp(gif) != GIF_ERROR);
    ASSERT_EQ(gif->ImageCount, 4);
    int wrong = 0;
    for (int frame = 0; frame < 4; ++frame) {
        const SavedImage& image = gif->SavedImages[frame];
        // A frame's own colour table takes precedence over the file's common one, as the GIF
        // format has it.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, frame, &control);
        for (int y = 0; y < 2 * tileSize; ++y)
            for (int x = 0; x < 2 * tileSize; ++x) {
                const int index = image.RasterBits[y * 2 * tileSize + x];
                const GifColorType c = map->Colors[index];
                // Only the row is mirrored, as the vertical flip is the one still on: output rows
                // 0 and 1 show texel row 7.
                const int tx = x / 2, ty = last - y / 2;
                // 0xFFFFFFFF marks a transparent pixel on both sides; colours here have 24 bits
                // and cannot equal it.
                const std::uint32_t expected = keyed(frame, tx, ty) ? 0xFFFFFFFFu : texel(frame, tx, ty);
                const std::uint32_t got = index == control.TransparentColor
                                              ? 0xFFFFFFFFu
                                              : std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
                wrong += got != expected;
            }
    }
    DGifCloseFile(gif, &error);
    EXPECT_EQ(wrong, 0);
}

TEST(FlipFrames, MirrorsEveryFrameInPlace)
{
    vexil::viewer::AnimationFrames frames;
    frames.width = 3;
    frames.height = 2;
    frames.frames = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    vexil::viewer::flipFrames(frames, true, false);
    EXPECT_EQ(frames.frames[0], (std::vector<std::uint32_t>{3, 2, 1, 6, 5, 4}));
    // The flips apply to what the first call left: left and right change back to 1 2 3 / 4 5 6,
    // then the rows swap. The odd width checks that the middle column stays in place.
    vexil::viewer::flipFrames(frames, true, true);
    EXPECT_EQ(frames.frames[0], (std::vector<std::uint32_t>{4, 5, 6, 1, 2, 3}));
    EXPECT_EQ(frames.frames[1], (std::vector<std::uint32_t>{10, 11, 12, 7, 8, 9}));
}

}  // namespace
