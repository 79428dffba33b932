// The device: creation, back buffers, swap chains, render targets, clearing, states, resources.

#include "test_support.h"

#include <vexil/d3d/caps.h>
#include <vexil/d3d/d3d8.h>

#include <array>
#include <memory>

namespace vexil::d3d::testing {
namespace {

// Gives the tests a window to create devices on and a helper for those that need a swap chain's
// buffer as the current render target.
class DeviceTest : public LeakCheck {
protected:
    // Makes a 24 x 24 additional swap chain and draws into its back buffer, as the kit's screen does.
    void drawIntoNewSwapChain(IDirect3DDevice8* device, ComPtr<IDirect3DSwapChain8>& swapChain)
    {
        D3DPRESENT_PARAMETERS parameters = windowedParameters(&window, 24, 24);
        ASSERT_EQ(device->CreateAdditionalSwapChain(&parameters, swapChain.put()), D3D_OK);
        ComPtr<IDirect3DSurface8> backBuffer;
        ASSERT_EQ(swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.put()), D3D_OK);
        // Afterwards the swap chain's buffer is the device's target, while the local reference to
        // it ends with this function. An assertion that fails here returns just from the helper,
        // so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(device->SetRenderTarget(backBuffer.get(), nullptr), D3D_OK);
    }

    // The first pair is the window's size; a device asked for 0 x 0 takes its 64 x 48 from it.
    HeadlessPresentTarget window{{64, 48}, {100, 50}};
};

// Reads a surface's description for use inside expectations. If GetDesc fails, the failure is
// recorded, and the test goes on with whatever the zeroed record then holds.
D3DSURFACE_DESC describe(IDirect3DSurface8* surface)
{
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
    return desc;
}

TEST_F(DeviceTest, WindowedDeviceHasItsOwnBackBufferAsRenderTarget)
{
    auto device = createDevice(&window, windowedParameters(&window, 32, 16, D3DFMT_A8R8G8B8));
    ComPtr<IDirect3DSurface8> backBuffer, target, missing;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.put()), D3D_OK);
    // One back buffer exists, so index 0 is valid and index 1 is the first one refused.
    EXPECT_EQ(device->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, missing.put()), D3DERR_INVALIDCALL);
    const D3DSURFACE_DESC desc = describe(backBuffer.get());
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_TRUE(desc.Usage & D3DUSAGE_RENDERTARGET);
    ASSERT_EQ(device->GetRenderTarget(target.put()), D3D_OK);
    // Compares the pointers, not the contents: the default render target has to be the back buffer
    // object itself.
    EXPECT_EQ(target.get(), backBuffer.get());
    ComPtr<IDirect3DSurface8> depth;
    // Without an automatic depth buffer the answer is "not found" and not an invalid call, and no
    // surface is handed out.
    EXPECT_EQ(device->GetDepthStencilSurface(depth.put()), D3DERR_NOTFOUND);
    EXPECT_FALSE(depth);
}

TEST_F(DeviceTest, WindowedSizeAndFormatDefaultToTheWindowAndTheDesktop)
{
    // Zero width and height and an unknown format ask the device to choose. The expectations below
    // take the size from the fixture's window and the format from the desktop mode.
    D3DPRESENT_PARAMETERS parameters = windowedParameters(&window, 0, 0, D3DFMT_UNKNOWN);
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    auto device = createDevice(&window, parameters);
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(desktopDisplayMode(&desktop), D3D_OK);
    ComPtr<IDirect3DSurface8> backBuffer, depth;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.put()), D3D_OK);
    const D3DSURFACE_DESC desc = describe(backBuffer.get());
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Height, 48u);
    EXPECT_EQ(desc.Format, desktop.Format);
    ASSERT_EQ(device->GetDepthStencilSurface(depth.put()), D3D_OK);
    EXPECT_EQ(describe(depth.get()).Format, D3DFMT_D16);
    // The caller's record is left as it was.
    EXPECT_EQ(parameters.BackBufferCount, 0u);
}

// Each row departs from a call that would work, so that the named property is what gets refused.
// The rows run through one loop, which also checks that the output pointer is cleared on failure.
TEST_F(DeviceTest, CreationRefusesWhatTheDeviceCannotDo)
{
    const HWND closedWindow = closedWindowHandle();
    struct Case {
        const char* what;
        UINT adapter;
        D3DDEVTYPE type;
        DWORD flags;
        HWND focus;
        // A plain function pointer, so the lambdas in the table cannot capture; they work on the
        // record they are given.
        void (*change)(D3DPRESENT_PARAMETERS&);
    };
    const HWND w = &window;
    const Case cases[] = {
        {"adapter 1", 1, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w, [](D3DPRESENT_PARAMETERS&) {}},
        {"reference device", 0, D3DDEVTYPE_REF, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w, [](D3DPRESENT_PARAMETERS&) {}},
        {"hardware vertex processing", 0, D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS&) {}},
        {"no vertex processing", 0, D3DDEVTYPE_HAL, 0, w, [](D3DPRESENT_PARAMETERS&) {}},
        {"four back buffers", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS& p) { p.BackBufferCount = 4; }},
        {"24-bit back buffer", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_R8G8B8; }},
        {"software device type", 0, D3DDEVTYPE_SW, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS&) {}},
        {"pure device", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, w,
         [](D3DPRESENT_PARAMETERS&) {}},
        {"back buffer wider than 65536", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = 65537; }},
        {"back buffer over 2^28 pixels", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS& p) {
             // The width is exactly at the side limit and the height well under it, so the pixel
             // count alone is refused: 65536 * 4096 is 2^28, and one more row exceeds it.
             p.BackBufferWidth = 65536;
             p.BackBufferHeight = 4097;
         }},
        {"multisampling", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_TYPE(2); }},
        {"windowed interval IMMEDIATE", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS& p) { p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE; }},
        {"windowed interval ONE", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS& p) { p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE; }},
        {"full-screen interval ONE", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS& p) {
             // Full screen has its own rows because windowed mode refuses an interval for a
             // different reason. IMMEDIATE is missing here, as the full-screen test below creates
             // a device with it.
             p.Windowed = FALSE;
             p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
         }},
        {"full-screen interval FOUR", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS& p) {
             p.Windowed = FALSE;
             p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_FOUR;
         }},
        {"full-screen interval that is no interval", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS& p) {
             p.Windowed = FALSE;
             // The intervals are single bits; 3 is ONE and TWO together and so names no interval.
             p.FullScreen_PresentationInterval = 3;
         }},
        {"colour depth buffer", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, w,
         [](D3DPRESENT_PARAMETERS& p) {
             p.EnableAutoDepthStencil = TRUE;
             p.AutoDepthStencilFormat = D3DFMT_X8R8G8B8;
         }},
        {"full screen without a focus window", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr,
         [](D3DPRESENT_PARAMETERS& p) { p.Windowed = FALSE; }},
        {"closed focus window", 0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, closedWindow,
         [](D3DPRESENT_PARAMETERS& p) { p.hDeviceWindow = nullptr; }},
    };
    for (const Case& c : cases) {
        // Built afresh for each row, so one row's change cannot carry over into the next.
        D3DPRESENT_PARAMETERS parameters = windowedParameters(&window, 16, 16);
        c.change(parameters);
        // Starts as a non-null pointer that is not used as a device. Had it started as null, the
        // check after the call could not tell a cleared output from one left alone.
        IDirect3DDevice8* device = reinterpret_cast<IDirect3DDevice8*>(&window);  // must be overwritten
        EXPECT_EQ(createSoftwareDevice(nullptr, c.adapter, c.type, c.focus, c.flags, &parameters, &device),
                  D3DERR_INVALIDCALL)
            << c.what;
        EXPECT_EQ(device, nullptr) << c.what;
    }
    // A null parameter record is tried apart from the table, since the loop always passes the
    // address of a record.
    IDirect3DDevice8* device = nullptr;
    EXPECT_EQ(createSoftwareDevice(nullptr, 0, D3DDEVTYPE_HAL, &window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr,
                                   &device),
              D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, FullScreenDeviceRendersIntoItsBackBuffersAndShowsThemInTheFocusWindow)
{
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = 20;
    parameters.BackBufferHeight = 10;
    parameters.BackBufferFormat = D3DFMT_R5G6B5;
    // Two back buffers, so index 1 exists and index 2 is refused below.
    parameters.BackBufferCount = 2;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = &window;
    parameters.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    {
        // The inner scope releases the device at its end, and the check after it sees the window
        // leave full-screen mode as a result.
        auto device = createDevice(&window, parameters);
        ASSERT_TRUE(device);
        EXPECT_TRUE(window.fullScreen());
        ComPtr<IDirect3DSurface8> second, third;
        EXPECT_EQ(device->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, second.put()), D3D_OK);
        EXPECT_EQ(device->GetBackBuffer(2, D3DBACKBUFFER_TYPE_MONO, third.put()), D3DERR_INVALIDCALL);
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(device->GetDisplayMode(&mode), D3D_OK);
        // In full screen the display mode follows the requested back buffer, both its size and its
        // 16-bit format.
        EXPECT_EQ(mode.Width, 20u);
        EXPECT_EQ(mode.Height, 10u);
        EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);

        ComPtr<IDirect3DSwapChain8> swapChain;
        D3DPRESENT_PARAMETERS windowed = windowedParameters(&window, 8, 8);
        // The windowed parameters are valid in themselves; the call is refused because the device
        // runs in full screen.
        EXPECT_EQ(device->CreateAdditionalSwapChain(&windowed, swapChain.put()), D3DERR_INVALIDCALL);

        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        auto frame = window.lastFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 20);
        EXPECT_EQ(frame->height, 10);
        // The frame holds 32-bit pixels although the back buffer has 16. Pure green survives the
        // trip, since a full 6-bit channel widens back to 0xFF.
        EXPECT_EQ(frame->pixels[0], 0xFF00FF00u);
    }
    EXPECT_FALSE(window.fullScreen());
}

TEST_F(DeviceTest, AdditionalSwapChainTakesDrawingAndPresentsIntoItsWindow)
{
    // A second window with a size of its own, so a frame sent to the wrong window or taken from
    // the wrong buffer would not match.
    HeadlessPresentTarget panel({30, 20}, {5, 5});
    auto device = createDevice(&window, windowedParameters(&window, 64, 48));
    D3DPRESENT_PARAMETERS parameters = windowedParameters(&panel, 30, 20);
    ComPtr<IDirect3DSwapChain8> swapChain;
    ASSERT_EQ(device->CreateAdditionalSwapChain(&parameters, swapChain.put()), D3D_OK);
    ComPtr<IDirect3DSurface8> backBuffer, deviceBuffer;
    ASSERT_EQ(swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.put()), D3D_OK);
    EXPECT_EQ(describe(backBuffer.get()).Width, 30u);
    EXPECT_EQ(describe(backBuffer.get()).Height, 20u);
    ASSERT_EQ(device->SetRenderTarget(backBuffer.get(), nullptr), D3D_OK);

    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Presents through the swap chain, not the device. The device's window must therefore still
    // count no presentation at the end.
    ASSERT_EQ(swapChain->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    auto frame = panel.lastFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 30);
    EXPECT_EQ(frame->height, 20);
    // First and last pixel together show that the clear reached both ends of the 30 x 20 buffer.
    EXPECT_EQ(frame->pixels.front(), 0xFF123456u);
    EXPECT_EQ(frame->pixels.back(), 0xFF123456u);
    EXPECT_EQ(window.presentCount(), 0);
    // The device's own back buffer was not drawn on.
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, deviceBuffer.put()), D3D_OK);
    // An undrawn buffer reads as black with a full top byte here, whereas the A8R8G8B8 buffer in
    // the rectangle test further down starts at 0.
    EXPECT_EQ(readPixels(deviceBuffer.get())[0], 0xFF000000u);
}

TEST_F(DeviceTest, ReleasingInTheKitsOrderFreesDeviceAndSwapChain)
{
    // The screen releases its device before the swap chain that is still the render target.
    auto device = createDevice(&window, windowedParameters(&window, 16, 16));
    ComPtr<IDirect3DSwapChain8> swapChain;
    ASSERT_NO_FATAL_FAILURE(drawIntoNewSwapChain(device.get(), swapChain));
    // At this point the swap chain's buffer is still the render target. The device goes first and
    // the swap chain second, so neither release may depend on the other object still being held by
    // the caller.
    device.reset();
    swapChain.reset();
}

TEST_F(DeviceTest, ARenderTargetThatGoesAwayLeavesTheDeviceDrawingIntoItsOwnBackBuffer)
{
    auto device = createDevice(&window, windowedParameters(&window, 16, 16));
    {
        ComPtr<IDirect3DSwapChain8> swapChain;
        // The swap chain is released at the end of this scope while its buffer is the current
        // target.
        ASSERT_NO_FATAL_FAILURE(drawIntoNewSwapChain(device.get(), swapChain));
    }
    // No render target is set in between, so this clear succeeds only if the device has somewhere
    // to draw, and the pixel read below shows that it was its own back buffer.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFABCDEFu, 1.0f, 0), D3D_OK);
    ComPtr<IDirect3DSurface8> own;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, own.put()), D3D_OK);
    EXPECT_EQ(readPixels(own.get())[0], 0xFFABCDEFu);
}

TEST_F(DeviceTest, SetRenderTargetTakesOnlyRenderTargetsOfThisDevice)
{
    auto device = createDevice(&window, windowedParameters(&window, 16, 16));
    // A second device with equal parameters: its back buffer is a proper render target, so
    // ownership is the one reason left to refuse it.
    auto other = createDevice(&window, windowedParameters(&window, 16, 16));
    ComPtr<IDirect3DSurface8> image, otherBuffer, level, target;
    ASSERT_EQ(device->CreateImageSurface(8, 8, D3DFMT_A8R8G8B8, image.put()), D3D_OK);
    ASSERT_EQ(other->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, otherBuffer.put()), D3D_OK);
    auto texture = makeTexture(device.get(), 2, 2, {0, 0, 0, 0});
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.put()), D3D_OK);
    // Four separate reasons to refuse: an image surface is no render target, the next buffer
    // belongs to another device, a level of an ordinary texture is no target either, and a colour
    // surface cannot serve as the depth buffer.
    EXPECT_EQ(device->SetRenderTarget(image.get(), nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(otherBuffer.get(), nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(level.get(), nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetRenderTarget(nullptr, image.get()), D3DERR_INVALIDCALL);

    ASSERT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, FALSE, target.put()), D3D_OK);
    // After the refusals a proper target is still accepted, and it becomes the current one by
    // identity.
    ASSERT_EQ(device->SetRenderTarget(target.get(), nullptr), D3D_OK);
    ComPtr<IDirect3DSurface8> current;
    ASSERT_EQ(device->GetRenderTarget(current.put()), D3D_OK);
    EXPECT_EQ(current.get(), target.get());
}

TEST_F(DeviceTest, ClearFillsTheTargetInItsFormat)
{
    struct Case {
        D3DFORMAT format;
        D3DCOLOR color;
        // In X8R8G8B8 the unused byte is stored as 0xFF although the colour has 0 there. For
        // R5G6B5, red 0xFF becomes 31 and green 0x80 becomes 32 of 63, which gives 0xFC00.
        std::uint32_t stored;  // for R5G6B5 the 16-bit value
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x80112233u, 0x80112233u},
        {D3DFMT_X8R8G8B8, 0x00112233u, 0xFF112233u},
        {D3DFMT_R5G6B5, 0xFFFF8000u, (31u << 11) | (32u << 5)},
    };
    auto device = createDevice(&window, windowedParameters(&window, 16, 16));
    for (const Case& c : cases) {
        ComPtr<IDirect3DSurface8> target;
        // Five pixels of 16 bits take 10 bytes, so a row may be followed by padding; the rows are
        // therefore stepped by Pitch. TRUE makes the target lockable, which the read-back needs.
        ASSERT_EQ(device->CreateRenderTarget(5, 3, c.format, D3DMULTISAMPLE_NONE, TRUE, target.put()), D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(target.get(), nullptr), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, c.color, 1.0f, 0), D3D_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
                std::uint32_t value = 0;
                // Copies as many bytes as the format has per pixel into a zeroed value, so on a
                // little-endian machine a 16-bit pixel lands in the low half and can be compared
                // directly.
                std::memcpy(&value, row + x * (c.format == D3DFMT_R5G6B5 ? 2 : 4), c.format == D3DFMT_R5G6B5 ? 2 : 4);
                EXPECT_EQ(value, c.stored) << "format " << c.format << " at " << x << ", " << y;
            }
        }
        target->UnlockRect();
    }
}

TEST_F(DeviceTest, ClearWithRectanglesFillsOnlyTheirPartOnTheTarget)
{
    auto device = createDevice(&window, windowedParameters(&window, 4, 3, D3DFMT_A8R8G8B8));
    // Right and bottom edges are exclusive: the first rectangle covers x 1 to 2 in row 1. The
    // second sticks out on the left and below and is cut to the single pixel x 0 in row 2.
    const D3DRECT rects[] = {{1, 1, 3, 2}, {-5, 2, 1, 9}};
    ASSERT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
    ComPtr<IDirect3DSurface8> backBuffer;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.put()), D3D_OK);
    const std::uint32_t W = 0xFFFFFFFFu;
    // Row by row for the 4 x 3 buffer: indices 5 and 6 come from the first rectangle and index 8
    // from the second. The rest keeps the initial 0.
    const std::vector<std::uint32_t> expected = {0, 0, 0, 0, 0, W, W, 0, W, 0, 0, 0};
    EXPECT_EQ(readPixels(backBuffer.get()), expected);
}

TEST_F(DeviceTest, ClearOfDepthNeedsADepthBuffer)
{
    auto device = createDevice(&window, windowedParameters(&window, 4, 4));
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);

    D3DPRESENT_PARAMETERS parameters = windowedParameters(&window, 4, 4);
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    auto withDepth = createDevice(&window, parameters);
    // D16 has no stencil bits, so the whole call is refused even though its target part alone
    // would be valid.
    EXPECT_EQ(withDepth->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // Depth runs from 0 to 1; a value outside is refused, not clamped.
    EXPECT_EQ(withDepth->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(withDepth->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ComPtr<IDirect3DSurface8> depth;
    ASSERT_EQ(withDepth->GetDepthStencilSurface(depth.put()), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(depth->LockRect(&locked, nullptr, 0), D3D_OK);
    // A depth of 1.0 is the largest 16-bit value, 65535. The buffer is read as 16-bit words
    // because its format is D16.
    EXPECT_EQ(*static_cast<const std::uint16_t*>(locked.pBits), 0xFFFF);
    depth->UnlockRect();
}

TEST_F(DeviceTest, ScenesPairAndRenderStatesKeepTheirValues)
{
    auto device = createDevice(&window, windowedParameters(&window, 4, 4));
    // Ending a scene that was not begun and beginning one twice are both errors. The refused
    // second BeginScene leaves the first scene open, as the EndScene after it succeeds.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);

    // Starts at a value that is none of the defaults, so a GetRenderState that reports success
    // without writing is noticed.
    DWORD value = 99;
    ASSERT_EQ(device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value), D3D_OK);
    EXPECT_EQ(value, DWORD(FALSE));
    ASSERT_EQ(device->GetRenderState(D3DRS_SRCBLEND, &value), D3D_OK);
    // The default factors, ONE and ZERO, replace the target with the source, and blending itself
    // starts switched off.
    EXPECT_EQ(value, DWORD(D3DBLEND_ONE));
    ASSERT_EQ(device->GetRenderState(D3DRS_DESTBLEND, &value), D3D_OK);
    EXPECT_EQ(value, DWORD(D3DBLEND_ZERO));
    ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    ASSERT_EQ(device->GetRenderState(D3DRS_DESTBLEND, &value), D3D_OK);
    EXPECT_EQ(value, DWORD(D3DBLEND_INVSRCALPHA));
    // A state number outside the known range is refused, not stored.
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(4000), 1), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, TexturesAreA8R8G8B8UpToTheSizeLimit)
{
    auto device = createDevice(&window, windowedParameters(&window, 4, 4));
    ComPtr<IDirect3DTexture8> texture;
    // The longest strip allowed. Zero levels asks Direct3D for a full mipmap chain, yet the
    // texture is created with a single level, as the next check states.
    EXPECT_EQ(device->CreateTexture(65536, 1, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put()), D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 65536u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(texture->GetLevelDesc(1, &desc), D3DERR_INVALIDCALL);

    ComPtr<IDirect3DTexture8> refused;
    // Width and height are limited separately, so one past the limit is tried on either side with
    // the other side at 1, which keeps the texel count small.
    EXPECT_EQ(device->CreateTexture(65537, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, refused.put()),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(1, 65537, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, refused.put()),
              D3DERR_INVALIDCALL);
    // Refused for its texel count (one over 2^28), before any memory is taken.
    EXPECT_EQ(device->CreateTexture(16384, 16385, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, refused.put()),
              D3DERR_INVALIDCALL);
    // A zero side and a format other than A8R8G8B8 are refused in the same way as sizes that are
    // too large.
    EXPECT_EQ(device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, refused.put()), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, refused.put()), D3DERR_INVALIDCALL);
    EXPECT_FALSE(refused);
}

TEST_F(DeviceTest, ALevelSurfaceKeepsItsTextureAlive)
{
    auto device = createDevice(&window, windowedParameters(&window, 4, 4));
    auto texture = makeTexture(device.get(), 2, 1, {0x11111111u, 0x22222222u});
    ComPtr<IDirect3DSurface8> level;
    ASSERT_EQ(texture->GetSurfaceLevel(0, level.put()), D3D_OK);
    // Gives up the test's own reference to the texture, so the pixels read below exist only if the
    // level surface keeps their storage alive.
    texture.reset();
    const std::vector<std::uint32_t> expected = {0x11111111u, 0x22222222u};
    EXPECT_EQ(readPixels(level.get()), expected);
}

TEST_F(DeviceTest, LocksAreExclusiveAndRectanglesMustLieOnTheSurface)
{
    auto device = createDevice(&window, windowedParameters(&window, 4, 4));
    ComPtr<IDirect3DSurface8> surface;
    ASSERT_EQ(device->CreateImageSurface(4, 4, D3DFMT_X8R8G8B8, surface.put()), D3D_OK);
    D3DLOCKED_RECT whole{}, part{};
    // Unlocking a surface that is not locked is an error, not a harmless extra call.
    EXPECT_EQ(surface->UnlockRect(), D3DERR_INVALIDCALL);
    // The right edge 5 lies one past the surface's width of 4, while the other edges fit.
    const RECT outside{2, 2, 5, 3};
    EXPECT_EQ(surface->LockRect(&part, &outside, 0), D3DERR_INVALIDCALL);
    // Succeeds only if the refused lock before it did not leave the surface marked as locked.
    ASSERT_EQ(surface->LockRect(&whole, nullptr, 0), D3D_OK);
    EXPECT_EQ(surface->LockRect(&part, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(surface->UnlockRect(), D3D_OK);
    const RECT inside{1, 2, 3, 4};
    ASSERT_EQ(surface->LockRect(&part, &inside, 0), D3D_OK);
    // The partial lock points at the rectangle's first pixel: two rows down and one 4-byte pixel
    // in. The pointer from the earlier lock serves as an address to compare with, so the storage
    // may not move between locks.
    EXPECT_EQ(static_cast<std::uint8_t*>(part.pBits), static_cast<std::uint8_t*>(whole.pBits) + 2 * whole.Pitch + 4);
    surface->UnlockRect();
}

TEST_F(DeviceTest, TheDirect3DObjectCreatesTheDeviceAndBothStateTheSameCaps)
{
    ComPtr<IDirect3D8> direct3d = ComPtr<IDirect3D8>::adopt(Direct3DCreate8(D3D_SDK_VERSION));
    ASSERT_TRUE(direct3d);
    D3DDISPLAYMODE desktop{};
    ASSERT_EQ(direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop), D3D_OK);
    D3DPRESENT_PARAMETERS parameters = windowedParameters(&window, 64, 48, desktop.Format);
    ComPtr<IDirect3DDevice8> device;
    ASSERT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                     &parameters, device.put()),
              D3D_OK);
    D3DCAPS8 adapterCaps{}, deviceCaps{};
    ASSERT_EQ(direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &adapterCaps), D3D_OK);
    ASSERT_EQ(device->GetDeviceCaps(&deviceCaps), D3D_OK);
    // Compares the records byte by byte, so a difference in any field fails. Both start zeroed,
    // which keeps bytes that a call leaves unwritten equal.
    EXPECT_EQ(std::memcmp(&adapterCaps, &deviceCaps, sizeof adapterCaps), 0);
    // The same limit at which the texture test above creates 65536 texels in a row and refuses
    // 65537.
    EXPECT_EQ(deviceCaps.MaxTextureWidth, 65536u);
    EXPECT_EQ(deviceCaps.MaxTextureHeight, 65536u);

    // A device type that the object does not offer gets the same answer from both calls.
    for (D3DDEVTYPE type : {D3DDEVTYPE_REF, D3DDEVTYPE_SW, D3DDEVTYPE(0)}) {
        // Asking for capabilities and creating a device must agree: a type refused by one but
        // accepted by the other would mislead a caller that checks first. The value 0 is no device
        // type at all.
        D3DCAPS8 none{};
        ComPtr<IDirect3DDevice8> refused;
        EXPECT_EQ(direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, type, &none), D3DERR_INVALIDCALL) << type;
        EXPECT_EQ(direct3d->CreateDevice(D3DADAPTER_DEFAULT, type, &window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                         &parameters, refused.put()),
                  D3DERR_INVALIDCALL)
            << type;
    }

    // The device holds the Direct3D object: the screen releases it before the device.
    IDirect3D8* raw = direct3d.get();
    // Drops the caller's reference while the device lives on. The raw pointer is kept for the
    // comparison below and is not dereferenced.
    direct3d.reset();
    ComPtr<IDirect3D8> fromDevice;
    // Works after that release only because the device keeps a reference of its own, and it must
    // hand back the same object, not a new one.
    ASSERT_EQ(device->GetDirect3D(fromDevice.put()), D3D_OK);
    EXPECT_EQ(fromDevice.get(), raw);
}

}  // namespace
}  // namespace vexil::d3d::testing
