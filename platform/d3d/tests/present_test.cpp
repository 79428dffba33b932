// Presenting into windows, the desktop's front buffer and the window calls.

#include "test_support.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>
#include <functional>
#include <memory>

namespace vexil::d3d::testing {
namespace {

// Drives a Direct3D 8 device through clears, locks and presents, and checks what arrives in a
// headless window. A typical test creates a device on the window, writes to the back buffer, calls
// Present, then reads the window's last frame, changed rectangle and present count. Several tests
// pin down how little a present may convert again and when a frame may be changed in place. The
// rest cover refusals, the front buffer composed from several windows, window geometry and the
// desktop mode. Devices made on the same window share its frame and count.
class PresentTest : public LeakCheck {
protected:
    // The client area is 4 x 3 pixels with its top-left at (10, 20) on the desktop. The offset is
    // not zero, so mixing up client and screen coordinates shows. As a fixture member the window
    // outlives the devices a test body holds in local variables.
    HeadlessPresentTarget window{{4, 3}, {10, 20}};
};

TEST_F(PresentTest, PresentShowsTheBackBufferAsOpaquePixels)
{
    struct Case {
        D3DFORMAT format;
        D3DCOLOR color;
        std::uint32_t shown;
    };
    // The top byte is replaced by 0xFF on the way to the window: 0x20A0B0C0 with alpha and
    // 0x00A0B0C0 without it both arrive as 0xFFA0B0C0. The 16-bit case also checks the widening to
    // 32 bits.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x20A0B0C0u, 0xFFA0B0C0u},
        {D3DFMT_X8R8G8B8, 0x00A0B0C0u, 0xFFA0B0C0u},
        {D3DFMT_R5G6B5, 0xFFFF0000u, 0xFFFF0000u},  // full-range channels survive 5 bits
    };
    for (const Case& c : cases) {
        auto device = createDevice(&window, windowedParameters(&window, 4, 3, c.format));
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, c.color, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        auto frame = window.lastFrame();
        // Stops the test before the frame is dereferenced if the window received none.
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->pixels.size(), 12u);
        for (std::uint32_t pixel : frame->pixels)
            EXPECT_EQ(pixel, c.shown) << "format " << c.format;
    }
    // The count belongs to the window and runs on across the three devices, which presented once
    // each.
    EXPECT_EQ(window.presentCount(), 3);
}

TEST_F(PresentTest, AFrameSomeoneHoldsIsNeverFilledAgain)
{
    // Presents reuse the buffer of an earlier frame only once no one holds it.
    auto device = createDevice(&window, windowedParameters(&window, 4, 3));
    const D3DCOLOR colors[] = {0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu, 0xFFDDEEFFu};
    // Keeps the first frame alive through the four later presents. If one of them reused its
    // buffer, the final loop would find a later colour in it instead of colors[0].
    std::shared_ptr<const Frame> held;
    for (D3DCOLOR color : colors) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(window.lastFrame()->pixels.front(), color);
        if (!held)
            held = window.lastFrame();
    }
    for (std::uint32_t pixel : held->pixels)
        EXPECT_EQ(pixel, colors[0]);
}

TEST_F(PresentTest, OnlyWhatChangedIsConvertedAndShownAgain)
{
    // 70 pixels a row: whole blocks of the comparison and a rest. Each pixel changed on its own
    // must reach the screen; bits the window never shows (X8's and A8's top byte, the low bits
    // lost in 5-bit blue) must not count as a change.
    struct Case {
        D3DFORMAT format;
        D3DCOLOR first, sameOnScreen, changed;
    };
    // Within a case, first and sameOnScreen differ only in bits the window drops. In the 16-bit
    // case blue 0xFF and 0xFC both become 31 of 31, while changed raises green from 0 to 4, which
    // is 1 of 63 and so just visible.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x20A0B0C0u, 0x80A0B0C0u, 0x20A0B0C1u},
        {D3DFMT_X8R8G8B8, 0x00A0B0C0u, 0x55A0B0C0u, 0x00A0B1C0u},
        {D3DFMT_R5G6B5, 0xFF0000FFu, 0xFF0000FCu, 0xFF0004FFu},
    };
    // The columns cover the start of a row, its middle, both sides of the step from 63 to 64, and
    // the last pixel, 69, which lies in the rest after the whole blocks.
    const POINT changedPixels[] = {{0, 0}, {40, 1}, {63, 2}, {64, 0}, {69, 2}};
    HeadlessPresentTarget wide({70, 3});
    for (const Case& c : cases) {
        auto device = createDevice(&wide, windowedParameters(&wide, 70, 3, c.format));
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, c.first, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // A copy of the pixels rather than a hold on the frame: later presents may change the
        // shown frame in place, and holding it would force them to make a new one.
        const FramePixels before = wide.lastFrame()->pixels;
        const int presents = wide.presentCount();
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, c.sameOnScreen, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // A present that finds no visible change still counts as a present. It reports a changed
        // rectangle of zero width and leaves the pixels as they were.
        EXPECT_EQ(wide.presentCount(), presents + 1);
        EXPECT_EQ(wide.lastChange().right - wide.lastChange().left, 0) << "format " << c.format;
        EXPECT_EQ(wide.lastFrame()->pixels, before);
        for (POINT at : changedPixels) {
            // Restores the base colour under the single pixel. On the first pass the buffer still
            // holds sameOnScreen, whose hidden bits differ from first.
            ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, c.first, 1.0f, 0), D3D_OK);
            const D3DRECT pixel{at.x, at.y, at.x + 1, at.y + 1};
            ASSERT_EQ(device->Clear(1, &pixel, D3DCLEAR_TARGET, c.changed, 1.0f, 0), D3D_OK);
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            // Frame pixels are stored row after row without padding, so (63, 2) is at 2 * 70 + 63
            // = 203.
            const std::size_t index = std::size_t(at.y) * 70 + std::size_t(at.x);
            // The expected frame is the earlier one with just the pixel under test taken from the
            // new frame. Comparing whole frames then proves that no other pixel moved, and the
            // inequality proves that this one did.
            FramePixels expected = before;
            expected[index] = wide.lastFrame()->pixels[index];
            EXPECT_NE(expected[index], before[index]) << "format " << c.format << " pixel " << at.x << "," << at.y;
            EXPECT_EQ(wide.lastFrame()->pixels, expected);
            const RECT change = wide.lastChange();
            // The reported rectangle must be exactly one row high and contain the pixel. It may be
            // wider than the pixel, because changes are found in blocks, but not wider than 16.
            EXPECT_TRUE(change.left <= at.x && at.x < change.right && change.top == at.y && change.bottom == at.y + 1)
                << "format " << c.format << " pixel " << at.x << "," << at.y;
            EXPECT_LE(change.right - change.left, 16);
            // Back to the picture before: the pixel is put back.
            ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, c.first, 1.0f, 0), D3D_OK);
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            EXPECT_EQ(wide.lastFrame()->pixels, before);
        }
    }
}

// A clear of the whole buffer to the colour it was last cleared to writes nothing, unless
// something was written since: then just that is put back.
TEST_F(PresentTest, AClearToTheSameColorPutsBackWhatWasWrittenSince)
{
    auto device = createDevice(&window, windowedParameters(&window, 4, 3));
    ComPtr<IDirect3DSurface8> backBuffer;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.put()), D3D_OK);
    // Both colours have alpha 0xFF, so a shown pixel can be compared with the written value
    // directly.
    const std::uint32_t blue = 0xFF112233u;
    const std::uint32_t green = 0xFF00FF00u;
    // Two ways to change the same pixel, (2, 1): a direct write through a lock and a clear of one
    // rectangle. Either must make the next clear to the old colour do real work.
    const std::function<void()> writers[] = {
        [&] {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3D_OK);
            // One pitch down is row 1, and 8 bytes along at 4 bytes a pixel is column 2. That is
            // index 1 * 4 + 2 = 6 in the frame.
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + locked.Pitch + 8, &green, 4);
            ASSERT_EQ(backBuffer->UnlockRect(), D3D_OK);
        },
        [&] {
            const D3DRECT pixel{2, 1, 3, 2};
            ASSERT_EQ(device->Clear(1, &pixel, D3DCLEAR_TARGET, green, 1.0f, 0), D3D_OK);
        },
    };
    for (const auto& write : writers) {
        // The first clear and present set a known picture, and the repeat shows that nothing is
        // reported as changed. On the second pass this also starts from the blue that the first
        // writer's round restored.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, blue, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, blue, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(window.lastChange().right - window.lastChange().left, 0) << "nothing changed";

        write();
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_EQ(window.lastFrame()->pixels[1 * 4 + 2], green);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, blue, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // If the clear were skipped because its colour equals the last one, pixel 6 would still be
        // green here.
        for (std::uint32_t pixel : window.lastFrame()->pixels)
            EXPECT_EQ(pixel, blue);
    }
}

TEST_F(PresentTest, EveryWriterAndEveryOtherPictureReachesTheWindow)
{
    // A present looks only at what was written since the window showed these pixels; each case
    // here must make it look further.
    HeadlessPresentTarget other({4, 3}, {50, 50});
    auto device = createDevice(&window, windowedParameters(&window, 4, 3));
    auto second = createDevice(&window, windowedParameters(&window, 4, 3));
    // A null target window means the device's own. An ASSERT failing inside a lambda leaves just
    // the lambda, so the test body runs on after it.
    auto present = [&](IDirect3DDevice8* d, HWND to = nullptr) {
        ASSERT_EQ(d->Present(nullptr, nullptr, to, nullptr), D3D_OK);
    };
    auto clear = [&](IDirect3DDevice8* d, D3DCOLOR color) {
        ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
    };
    auto shows = [](const HeadlessPresentTarget& target, std::uint32_t color) {
        for (std::uint32_t pixel : target.lastFrame()->pixels)
            if (pixel != color)
                return false;
        return true;
    };

    clear(device.get(), 0xFF112233u);
    present(device.get());
    // Another device shows its picture in the same window; the first one's comes back unchanged.
    clear(second.get(), 0xFF445566u);
    present(second.get());
    EXPECT_TRUE(shows(window, 0xFF445566u));
    // Nothing was written to the first device's buffer since its last present, yet the window now
    // holds the second device's picture. Looking at the device's own writes alone would leave
    // 0xFF445566 on show.
    present(device.get());
    EXPECT_TRUE(shows(window, 0xFF112233u));

    // Written by the program through a lock, not by a drawing call.
    ComPtr<IDirect3DSurface8> backBuffer;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.put()), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3D_OK);
    const std::uint32_t green = 0xFF00FF00u;
    std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + locked.Pitch + 8, &green, 4);
    ASSERT_EQ(backBuffer->UnlockRect(), D3D_OK);
    present(device.get());
    EXPECT_EQ(window.lastFrame()->pixels[1 * 4 + 2], green);

    // Presented to another window in between: this one still shows the older picture.
    clear(device.get(), 0xFF778899u);
    // After this the buffer counts as presented, but to the other window. The next present finds
    // no new writes and must still replace the picture that this window kept.
    present(device.get(), &other);
    EXPECT_TRUE(shows(other, 0xFF778899u));
    present(device.get());
    EXPECT_TRUE(shows(window, 0xFF778899u));

    // Presented in between to a window that is closed since.
    clear(device.get(), 0xFF123456u);
    {
        // The inner scope destroys this window before the next present, so whatever the device
        // remembers of its last target must not be relied on as a live window.
        HeadlessPresentTarget closedSince({4, 3});
        present(device.get(), &closedSince);
    }
    present(device.get());
    EXPECT_TRUE(shows(window, 0xFF123456u));
}

TEST_F(PresentTest, TheFrameOnShowIsChangedInPlaceOnlyWhileNoOneElseHoldsIt)
{
    auto device = createDevice(&window, windowedParameters(&window, 4, 3));
    auto clearPixel = [&](LONG x, D3DCOLOR color) {
        const D3DRECT pixel{x, 0, x + 1, 1};
        ASSERT_EQ(device->Clear(1, &pixel, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    };
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // A raw pointer, so that the test itself does not hold the frame. The temporary shared pointer
    // is gone at the end of the statement, and the window keeps the frame alive for the
    // comparison.
    const Frame* first = window.lastFrame().get();

    clearPixel(1, 0xFF00FF00u);
    // The same frame object with one pixel rewritten, and a changed rectangle of just that column,
    // 1 to 2.
    EXPECT_EQ(window.lastFrame().get(), first);
    EXPECT_EQ(window.lastFrame()->pixels[1], 0xFF00FF00u);
    EXPECT_EQ(window.lastChange().left, 1);
    EXPECT_EQ(window.lastChange().right, 2);

    // This second owner is what forces the next present into a new frame. The held one keeps
    // 0xFF112233 at pixel 2, where the new one shows 0xFF0000FF.
    auto held = window.lastFrame();
    clearPixel(2, 0xFF0000FFu);
    EXPECT_NE(window.lastFrame(), held) << "someone holds the frame on show";
    EXPECT_EQ(held->pixels[2], 0xFF112233u);
    EXPECT_EQ(window.lastFrame()->pixels[2], 0xFF0000FFu);
    EXPECT_EQ(window.lastChange().right - window.lastChange().left, 4) << "a new frame is shown whole";
    // With the extra owner gone, the frame now on show may again be changed in place.
    held.reset();
    const Frame* second = window.lastFrame().get();
    clearPixel(3, 0xFFFFFFFFu);
    EXPECT_EQ(window.lastFrame().get(), second);

    // A buffer of another size never changes the frame on show.
    auto wider = createDevice(&window, windowedParameters(&window, 5, 3));
    ASSERT_EQ(wider->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF445566u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(wider->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // A 5 x 3 buffer cannot fit in the 12 pixels of the shown frame, so the window gets a new one
    // of 15.
    EXPECT_EQ(window.lastFrame()->width, 5);
    EXPECT_EQ(window.lastFrame()->pixels.size(), 15u);
}

TEST_F(PresentTest, AMinimisedWindowShowsTheNextFrameAfterItIsRestored)
{
    auto device = createDevice(&window, windowedParameters(&window, 4, 3));
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    window.setMinimised(true);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF445566u, 1.0f, 0), D3D_OK);
    // Presenting to a minimised window succeeds but leaves its last frame alone.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(window.lastFrame()->pixels.front(), 0xFF112233u);
    window.setMinimised(false);
    // No clear comes between the two presents. The skipped one must not mark the buffer as shown,
    // or this one would find nothing to do and the old colour would stay.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(window.lastFrame()->pixels.front(), 0xFF445566u);
}

TEST_F(PresentTest, PresentRefusesRectanglesAndClosedWindows)
{
    auto device = createDevice(&window, windowedParameters(&window, 4, 3));
    const RECT rect{0, 0, 1, 1};
    EXPECT_EQ(device->Present(&rect, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    const HWND gone = closedWindowHandle();
    EXPECT_EQ(device->Present(nullptr, nullptr, gone, nullptr), D3DERR_INVALIDCALL);
    // Neither refused call may reach the window, not even to be counted.
    EXPECT_EQ(window.presentCount(), 0);
}

TEST_F(PresentTest, FrontBufferHoldsEveryWindowsLastFrameAtItsPlace)
{
    // A second window, later and so on top, overlaps the first; a third shows a 2 x 1 frame
    // unscaled at the top-left of its 4 x 2 client area, the rest in its background.
    HeadlessPresentTarget top({2, 2}, {12, 21});
    HeadlessPresentTarget stretched({4, 2}, {0, 0});
    stretched.setBackgroundColor(0xFF555555u);
    HeadlessPresentTarget neverPresented({5, 5}, {30, 30});
    // There is one device for each window that presents, but the front buffer is read through the
    // first device alone: it must gather the frames of the others too.
    auto device = createDevice(&window, windowedParameters(&window, 4, 3));
    auto onTop = createDevice(&top, windowedParameters(&top, 2, 2));
    auto small = createDevice(&stretched, windowedParameters(&stretched, 2, 1));
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF111111u, 1.0f, 0);
    onTop->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF222222u, 1.0f, 0);
    const D3DRECT right{1, 0, 2, 1};
    small->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF333333u, 1.0f, 0);
    small->Clear(1, &right, D3DCLEAR_TARGET, 0xFF444444u, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(onTop->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(small->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    D3DDISPLAYMODE mode{};
    ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
    ComPtr<IDirect3DSurface8> screen;
    // GetFrontBuffer accepts a surface of exactly the desktop's size in A8R8G8B8, so the size is
    // taken from the display mode.
    ASSERT_EQ(device->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, screen.put()), D3D_OK);
    ASSERT_EQ(device->GetFrontBuffer(screen.get()), D3D_OK);
    const auto pixels = readPixels(screen.get());
    auto at = [&](int x, int y) { return pixels[std::size_t(y) * mode.Width + std::size_t(x)]; };
    // The first window covers x 10 to 13 and y 20 to 22, and the one on top covers x 12 to 13 and
    // y 21 to 22. The black points lie just outside the first window's right, left and bottom
    // edges.
    EXPECT_EQ(at(10, 20), 0xFF111111u);
    EXPECT_EQ(at(13, 20), 0xFF111111u);
    EXPECT_EQ(at(11, 22), 0xFF111111u);
    EXPECT_EQ(at(12, 21), 0xFF222222u);
    EXPECT_EQ(at(13, 22), 0xFF222222u);
    EXPECT_EQ(at(14, 20), 0xFF000000u);
    EXPECT_EQ(at(9, 20), 0xFF000000u);
    EXPECT_EQ(at(10, 23), 0xFF000000u);
    // The 2 x 1 frame fills only (0, 0) and (1, 0). Had it been stretched to 4 x 2, (1, 0) would
    // be 0xFF333333 and (2, 0) would be 0xFF444444 rather than background.
    EXPECT_EQ(at(0, 0), 0xFF333333u);
    EXPECT_EQ(at(1, 0), 0xFF444444u);
    EXPECT_EQ(at(0, 1), 0xFF555555u);
    EXPECT_EQ(at(2, 0), 0xFF555555u);
    EXPECT_EQ(at(3, 1), 0xFF555555u);
    EXPECT_EQ(at(4, 0), 0xFF000000u);
    // This point is inside the window that was never presented to, which adds nothing to the
    // desktop.
    EXPECT_EQ(at(30, 30), 0xFF000000u);

    ComPtr<IDirect3DSurface8> wrongSize, wrongFormat;
    ASSERT_EQ(device->CreateImageSurface(16, 16, D3DFMT_A8R8G8B8, wrongSize.put()), D3D_OK);
    // The right size and also 32 bits a pixel, but without alpha: the format must match exactly.
    ASSERT_EQ(device->CreateImageSurface(mode.Width, mode.Height, D3DFMT_X8R8G8B8, wrongFormat.put()), D3D_OK);
    EXPECT_EQ(device->GetFrontBuffer(wrongSize.get()), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetFrontBuffer(wrongFormat.get()), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetFrontBuffer(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(PresentTest, WindowCallsAnswerForLiveWindowsOnly)
{
    RECT client{};
    ASSERT_EQ(GetClientRect(&window, &client), TRUE);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 4);
    EXPECT_EQ(client.bottom, 3);
    POINT origin{1, 2};
    ASSERT_EQ(ClientToScreen(&window, &origin), TRUE);
    // The client point is moved by the window's position: (1, 2) + (10, 20) = (11, 22).
    EXPECT_EQ(origin.x, 11);
    EXPECT_EQ(origin.y, 22);

    const HWND gone = closedWindowHandle();
    EXPECT_EQ(GetClientRect(gone, &client), FALSE);
    EXPECT_EQ(ClientToScreen(gone, &origin), FALSE);
    EXPECT_EQ(GetClientRect(nullptr, &client), FALSE);
}

TEST(DesktopModeTest, IsTheScreensSizeWhenThereIsOne)
{
    // Asked before the application object below exists, so this covers the answer given without a
    // screen. Moving it after the constructor would lose that case.
    D3DDISPLAYMODE withoutScreen{};
    ASSERT_EQ(desktopDisplayMode(&withoutScreen), D3D_OK);
    EXPECT_EQ(withoutScreen.Format, D3DFMT_X8R8G8B8);
    EXPECT_GT(withoutScreen.Width, 0u);

    // QGuiApplication keeps references to argc and argv, so both must outlive it. They are
    // declared first and therefore destroyed last.
    int argc = 1;
    char name[] = "d3d_device_test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(desktopDisplayMode(&mode), D3D_OK);
    EXPECT_EQ(mode.Width, UINT(size.width()));
    EXPECT_EQ(mode.Height, UINT(size.height()));
    EXPECT_TRUE(mode.Format == D3DFMT_X8R8G8B8 || mode.Format == D3DFMT_R5G6B5);
}

}  // namespace
}  // namespace vexil::d3d::testing
