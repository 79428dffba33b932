/*
 * Checks a screen against a fake Direct3D world: the present parameters it builds, the calls it
 * makes and their order, how failures are reported and cleaned up, and when each object is
 * released. A test configures a screen, sets switches on the world if something is to fail, calls
 * Initialize or ResetSwapChain, and compares the world's records. Windowed screens draw to and
 * present through an additional swap chain, full-screen ones present through the device, and many
 * expectations follow from that split. The world's log keeps growing, so tests clear it to look at
 * a single step.
 */
#include <vexil/kit/VexilScreen.h>

#include "kit_test_support.h"

#include <vexil/testing/row_name.h>

#include <functional>

using vexil::kit::TVexilScreen;
using Strings = std::vector<std::string>;

namespace {

using vexil::testing::PrintTo;

// A window handle the fakes never dereference.
HWND fakeWindow()
{
    // The value matters only for comparison: the same handle must turn up as the device window and
    // as the focus window.
    return reinterpret_cast<HWND>(std::uintptr_t{0x1000});
}

class ScreenTest : public kittest::KitFixture {
protected:
    // The viewer's settings.
    void configure(TVexilScreen& screen)
    {
        screen.SetFullScreen(false);
        screen.SetWidth(513);
        screen.SetHeight(365);
        screen.SetBpp(32);
        screen.SetBBCount(0);
        screen.SetZBuffer(false);
        screen.SetWindowHandle(fakeWindow());
    }
};

// Properties on the left, the resulting parameters from format onwards. The interval is 0 in the
// windowed rows.
struct ParamsRow {
    const char* name;
    bool fullScreen;
    int bpp, bbCount;
    bool zBuffer;
    D3DFORMAT format;
    UINT backBuffers;
    UINT interval;
};

class ScreenPresentParams : public ScreenTest, public ::testing::WithParamInterface<ParamsRow> {};

TEST_P(ScreenPresentParams, AreBuiltFromTheProperties)
{
    const ParamsRow& row = GetParam();
    // Set before Initialize, which reads it in windowed mode. It differs from the 32-bit
    // full-screen format, so a windowed row with bpp 32 shows that the format came from the
    // desktop and not from the property.
    world.desktopFormat = D3DFMT_R5G6B5;
    TVexilScreen screen(nullptr, direct3d);
    // Mainly for the window handle; the size and the settings of the row replace the other values
    // below.
    configure(screen);
    screen.SetFullScreen(row.fullScreen);
    screen.SetBpp(row.bpp);
    screen.SetBBCount(row.bbCount);
    screen.SetZBuffer(row.zBuffer);
    screen.SetWidth(640);
    screen.SetHeight(480);
    ASSERT_TRUE(screen.Initialize());

    const D3DPRESENT_PARAMETERS& p = world.deviceParams;
    EXPECT_EQ(p.BackBufferWidth, 640u);
    EXPECT_EQ(p.BackBufferHeight, 480u);
    EXPECT_EQ(p.BackBufferFormat, row.format);
    EXPECT_EQ(p.BackBufferCount, row.backBuffers);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.hDeviceWindow, fakeWindow());
    EXPECT_EQ(p.Windowed, row.fullScreen ? FALSE : TRUE);
    EXPECT_EQ(p.EnableAutoDepthStencil, row.zBuffer ? TRUE : FALSE);
    EXPECT_EQ(p.AutoDepthStencilFormat, row.zBuffer ? D3DFMT_D16 : D3DFMT_UNKNOWN);
    EXPECT_EQ(p.Flags, 0u);
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(p.FullScreen_PresentationInterval, row.interval);
    EXPECT_EQ(world.focusWindow, fakeWindow());
    EXPECT_EQ(world.behaviorFlags, D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    // Compares the whole block byte by byte: the screen has to keep exactly what it handed to the
    // device's creation, and in windowed mode the swap chain must get the same block.
    EXPECT_EQ(std::memcmp(&screen.PresentParams(), &p, sizeof p), 0);
    EXPECT_EQ(screen.Caps().MaxTextureWidth, 4096u);

    if (row.fullScreen) {
        EXPECT_TRUE(world.swapChainParams.empty());
        EXPECT_EQ(screen.SwapChain(), nullptr);
    } else {
        ASSERT_EQ(world.swapChainParams.size(), 1u);
        EXPECT_EQ(std::memcmp(&world.swapChainParams[0], &p, sizeof p), 0);
    }
    EXPECT_TRUE(screen.Initialized());
    EXPECT_TRUE(errorBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScreenPresentParams,
    ::testing::Values(ParamsRow{"fullScreen16", true, 16, 2, false, D3DFMT_R5G6B5, 2, D3DPRESENT_INTERVAL_IMMEDIATE},
                      ParamsRow{"fullScreen32", true, 32, 1, true, D3DFMT_A8R8G8B8, 1, D3DPRESENT_INTERVAL_IMMEDIATE},
                      // Windowed: bpp and BBCount are ignored, the desktop's format is taken.
                      ParamsRow{"windowedBpp24", false, 24, 5, false, D3DFMT_R5G6B5, 0, 0},
                      ParamsRow{"windowedWithDepth", false, 32, 0, true, D3DFMT_R5G6B5, 0, 0}),
    vexil::testing::RowName());

// The binding comes last because it needs the swap chain's back buffer, and the chain needs the
// device. The log is not cleared after construction, so the list covers every call of a good
// windowed start apart from releases and destructions.
TEST_F(ScreenTest, WindowedInitializeBindsTheSwapChainsBackBufferAsRenderTarget)
{
    TVexilScreen screen(nullptr, direct3d);
    configure(screen);
    ASSERT_TRUE(screen.Initialize());
    EXPECT_EQ(calls(), (Strings{"Direct3DCreate8(220)", "GetAdapterDisplayMode(0)", "CreateDevice(0, 1)",
                                "GetDeviceCaps", "CreateAdditionalSwapChain", "SwapChain.GetBackBuffer(0, 0)",
                                "GetDepthStencilSurface", "SetRenderTarget(back buffer, none)"}));
    // The back buffer taken for the binding is released again.
    EXPECT_EQ(destroyed(), Strings{"~BackBuffer"});
    EXPECT_FALSE(screen.Active()) << "not active until the application is activated";
}

// One way to fail and the state it must leave. The arrange function either sets a switch on the
// world or changes the screen's properties. d3dLeft and deviceLeft tell whether the screen still
// holds those objects after the failure.
struct FailureRow {
    const char* name;
    std::function<void(fake::World&, TVexilScreen&)> arrange;
    bool reset;  // ResetSwapChain after a good Initialize, else Initialize
    Strings boxes;
    bool terminate;
    Strings calls;  // made by the failing operation
    bool d3dLeft, deviceLeft;
};

class ScreenFailure : public ScreenTest, public ::testing::WithParamInterface<FailureRow> {};

// An invalid bpp or a failed swap chain shows a box and asks the application to terminate; the
// other failures stay silent and show up only in the return value or in Initialized. What remains
// varies too: a failed swap chain keeps Direct3D and device, while a failed capability query drops
// both.
TEST_P(ScreenFailure, ReportsReleasesAndStops)
{
    const FailureRow& row = GetParam();
    {
        // The inner scope destroys the screen before the live count is taken, so objects left over
        // after a failure must be released by its destructor.
        TVexilScreen screen(nullptr, direct3d);
        configure(screen);
        bool result = false;
        if (row.reset) {
            // Reset rows need a working screen first. The log is cleared and the failure arranged
            // only after that, so both concern the reset alone.
            ASSERT_TRUE(screen.Initialize());
            world.log.clear();
            row.arrange(world, screen);
            screen.ResetSwapChain();
        } else {
            row.arrange(world, screen);
            result = screen.Initialize();
            EXPECT_FALSE(result);
            EXPECT_FALSE(screen.Initialized());
        }
        EXPECT_EQ(errorBoxes(), row.boxes);
        EXPECT_EQ(terminateAsked(), row.terminate);
        EXPECT_EQ(calls(), row.calls);
        EXPECT_EQ(screen.D3D() != nullptr, row.d3dLeft);
        EXPECT_EQ(screen.Device() != nullptr, row.deviceLeft);
    }
    EXPECT_EQ(liveSinceSetUp(), 0) << "everything is released with the screen";
}

// The calls of an Initialize that gets as far as asking for the device.
const Strings upToDevice{"Direct3DCreate8(220)", "GetAdapterDisplayMode(0)", "CreateDevice(0, 1)"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, ScreenFailure,
    ::testing::Values(
        FailureRow{"invalidBppFullScreen", [](fake::World&, TVexilScreen& s) { s.SetFullScreen(true); s.SetBpp(24); },
                   false, {"Error - invalid BPP"}, true, {"Direct3DCreate8(220)"}, false, false},
        FailureRow{"swapChainInInitialize", [](fake::World& w, TVexilScreen&) { w.failSwapChain = true; }, false,
                   {"Error setting up directX , make sure you have latest version"}, true,
                   {"Direct3DCreate8(220)", "GetAdapterDisplayMode(0)", "CreateDevice(0, 1)", "GetDeviceCaps",
                    "CreateAdditionalSwapChain"},
                   true, true},
        FailureRow{"noDirect3D", [](fake::World& w, TVexilScreen&) { w.noDirect3D = true; }, false, {}, false,
                   {"Direct3DCreate8(220)"}, false, false},
        FailureRow{"displayModeInInitialize", [](fake::World& w, TVexilScreen&) { w.failDisplayMode = true; }, false,
                   {}, false, {"Direct3DCreate8(220)", "GetAdapterDisplayMode(0)"}, false, false},
        FailureRow{"createDevice", [](fake::World& w, TVexilScreen&) { w.failCreateDevice = true; }, false, {}, false,
                   upToDevice, false, false},
        FailureRow{"deviceCaps", [](fake::World& w, TVexilScreen&) { w.failCaps = true; }, false, {}, false,
                   {"Direct3DCreate8(220)", "GetAdapterDisplayMode(0)", "CreateDevice(0, 1)", "GetDeviceCaps"},
                   false, false},
        FailureRow{"swapChainInReset", [](fake::World& w, TVexilScreen&) { w.failSwapChain = true; }, true,
                   {"Error creating additional Swap Chain"}, true,
                   {"GetAdapterDisplayMode(0)", "CreateAdditionalSwapChain"}, true, true},
        FailureRow{"displayModeInReset", [](fake::World& w, TVexilScreen&) { w.failDisplayMode = true; }, true, {},
                   false, {"GetAdapterDisplayMode(0)"}, false, true},
        FailureRow{"invalidBppInReset", [](fake::World&, TVexilScreen& s) { s.SetFullScreen(true); s.SetBpp(8); },
                   true, {"Error - invalid BPP"}, true, {}, false, true}),
    vexil::testing::RowName());
// clang-format on

TEST_F(ScreenTest, ResetSwapChainFollowsTheNewSizeAndKeepsTheDevice)
{
    // Only the swap chain is rebuilt: the expected calls contain neither Direct3DCreate8 nor
    // CreateDevice. The second entry of swapChainParams belongs to the reset, the first to
    // Initialize. The new size goes to the chain alone, so PresentParams() still reports the width
    // of 513 the device was created with.
    TVexilScreen screen(nullptr, direct3d);
    configure(screen);
    ASSERT_TRUE(screen.Initialize());
    IDirect3DDevice8* device = screen.Device();
    world.log.clear();

    screen.SetWidth(800);
    screen.SetHeight(300);
    screen.ResetSwapChain();
    EXPECT_EQ(calls(),
              (Strings{"GetAdapterDisplayMode(0)", "CreateAdditionalSwapChain", "SwapChain.GetBackBuffer(0, 0)",
                       "GetDepthStencilSurface", "SetRenderTarget(back buffer, none)"}));
    EXPECT_EQ(destroyed(), (Strings{"~SwapChain", "~BackBuffer"})) << "the old swap chain goes first";
    ASSERT_EQ(world.swapChainParams.size(), 2u);
    EXPECT_EQ(world.swapChainParams[1].BackBufferWidth, 800u);
    EXPECT_EQ(world.swapChainParams[1].BackBufferHeight, 300u);
    EXPECT_EQ(screen.PresentParams().BackBufferWidth, 513u) << "the device's parameters stay";
    EXPECT_EQ(screen.Device(), device);
}

// There is no swap chain to rebuild in full-screen mode, so a valid bpp is enough. Initialized()
// then returns true although no device exists, and it cannot be taken as proof of one.
TEST_F(ScreenTest, ResetSwapChainInFullScreenModeOnlySetsInitialized)
{
    TVexilScreen screen(nullptr, direct3d);
    configure(screen);
    screen.SetFullScreen(true);
    screen.ResetSwapChain();  // before any Initialize: nothing to call
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(screen.Initialized());
}

TEST_F(ScreenTest, ResetSwapChainWithoutADeviceReportsTheFailureInsteadOfCrashing)
{
    TVexilScreen screen(nullptr, direct3d);
    configure(screen);
    screen.ResetSwapChain();
    EXPECT_TRUE(errorBoxes().empty()) << "no Direct3D object: the display mode cannot be read";
    EXPECT_FALSE(screen.Initialized());
    // With no device these three return an error code, so a caller may go on calling them after a
    // failed reset.
    EXPECT_EQ(screen.Clear(0, 0, 0, 255), D3DERR_INVALIDCALL);
    EXPECT_EQ(screen.BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(screen.EndScene(), D3DERR_INVALIDCALL);
}

// The arguments come as red, green, blue, alpha and are packed with alpha on top: (0x12, 0x34,
// 0x56, 0x78) becomes 0x78123456. An alpha of 0 is kept, as the third colour shows.
TEST_F(ScreenTest, ClearPacksTheColorAndClearsOnlyTheTarget)
{
    TVexilScreen screen(nullptr, direct3d);
    configure(screen);
    // With a depth buffer present, the flags checked below show that Clear leaves the depth alone.
    screen.SetZBuffer(true);
    ASSERT_TRUE(screen.Initialize());
    screen.Clear(0, 0, 0, 255);
    screen.Clear(0x12, 0x34, 0x56, 0x78);
    screen.Clear(255, 0, 255, 0);
    ASSERT_EQ(world.clears.size(), 3u);
    EXPECT_EQ(world.clears[0].color, 0xFF000000u);
    EXPECT_EQ(world.clears[1].color, 0x78123456u);
    EXPECT_EQ(world.clears[2].color, 0x00FF00FFu);
    for (const auto& clear : world.clears) {
        EXPECT_EQ(clear.count, 0u);
        EXPECT_EQ(clear.rects, nullptr);
        EXPECT_EQ(clear.flags, D3DCLEAR_TARGET);
        EXPECT_EQ(clear.z, 1.0f);
        EXPECT_EQ(clear.stencil, 0u);
    }
}

TEST_F(ScreenTest, EndScenePresentsThroughTheSwapChainOrTheDevice)
{
    for (bool fullScreen : {false, true}) {
        world.log.clear();
        TVexilScreen screen(nullptr, direct3d);
        configure(screen);
        screen.SetFullScreen(fullScreen);
        ASSERT_TRUE(screen.Initialize());
        // Drops the calls made by Initialize, which differ between the two modes, so only the
        // frame itself is compared.
        world.log.clear();
        screen.BeginScene();
        screen.EndScene();
        EXPECT_EQ(calls(), (Strings{"BeginScene", "EndScene", fullScreen ? "Device.Present" : "SwapChain.Present"}));
    }
}

// A request is cleared only when an attempt gets as far as writing the file. If reading the screen
// fails, it stays pending and the next EndScene tries again.
TEST_F(ScreenTest, AScreenshotIsTakenBeforeThePresentAndRetriedUntilTheScreenCanBeRead)
{
    TVexilScreen screen(nullptr, direct3d);
    configure(screen);
    ASSERT_TRUE(screen.Initialize());
    screen.SetScreenshotFileName("shot.bmp");
    screen.SetScreenshotPending(true);

    // Pointers to the world's switches, in the order in which the attempt reaches them. Each is
    // turned on for one frame and off again, so every round fails at exactly one step.
    for (auto failure :
         {&fake::World::failDeviceDisplayMode, &fake::World::failImageSurface, &fake::World::failFrontBuffer}) {
        world.log.clear();
        world.*failure = true;
        screen.EndScene();
        world.*failure = false;
        EXPECT_TRUE(screen.ScreenshotPending());
        EXPECT_TRUE(world.saves.empty());
        EXPECT_EQ(calls().back(), "SwapChain.Present") << "the frame is presented all the same";
        EXPECT_EQ(liveSinceSetUp(), 3) << "Direct3D, device, swap chain: the attempt's surface is released";
    }

    world.log.clear();
    world.failSave = true;  // a failed write still ends the request
    screen.EndScene();
    EXPECT_FALSE(screen.ScreenshotPending());
    EXPECT_EQ(calls(), (Strings{"EndScene", "GetDisplayMode", "CreateImageSurface(1280, 1024, 21)", "GetFrontBuffer",
                                "D3DXSaveSurfaceToFileA", "SwapChain.Present"}));
    // The three failed attempts never reached the save, so this is the only one recorded.
    ASSERT_EQ(world.saves.size(), 1u);
    EXPECT_EQ(world.saves[0].file, "shot.bmp");
    EXPECT_EQ(world.saves[0].format, D3DXIFF_BMP);
    EXPECT_FALSE(world.saves[0].palette);
    // The client area on the screen: origin (100, 50), size 513 x 365.
    EXPECT_EQ(world.saves[0].rect.left, 100);
    // Right and bottom are origin plus size: 100 + 513 = 613 and 50 + 365 = 415.
    EXPECT_EQ(world.saves[0].rect.top, 50);
    EXPECT_EQ(world.saves[0].rect.right, 613);
    EXPECT_EQ(world.saves[0].rect.bottom, 415);
    EXPECT_EQ(liveSinceSetUp(), 3);

    // The request has ended, so a further frame must not read the front buffer again.
    world.log.clear();
    screen.EndScene();
    EXPECT_TRUE(world.entries("GetFrontBuffer").empty());
}

TEST_F(ScreenTest, ActiveFollowsTheApplicationAndHandlersOutliveNoScreen)
{
    auto& application = vexil::app::Application::instance();
    {
        TVexilScreen screen(nullptr, direct3d);
        configure(screen);
        // This handler fails the test if it runs. Initialize has to overwrite it, so the call of
        // onActivate below reaches the screen's handler alone.
        application.onActivate = [] { FAIL() << "replaced, not chained"; };
        screen.Initialize();
        EXPECT_FALSE(screen.Active());
        application.onActivate();
        EXPECT_TRUE(screen.Active());
        application.onMinimize();
        EXPECT_FALSE(screen.Active());
        application.onRestore();
        EXPECT_TRUE(screen.Active());
    }
    // The screen is gone: its handlers do nothing (and touch no freed memory).
    application.onActivate();
    // The application still holds the handlers of the destroyed screen, so they must notice by
    // themselves that it is gone.
    application.onMinimize();
    // The application is one shared instance, so handlers left in place would carry over into
    // later tests.
    application.onActivate = nullptr;
    application.onRestore = nullptr;
    application.onMinimize = nullptr;
}

TEST_F(ScreenTest, DestructionReleasesDeviceThenDirect3DThenTheSwapChain)
{
    {
        TVexilScreen never(nullptr, vexil::d3d::softwareDirect3D());
    }
    EXPECT_TRUE(world.log.empty()) << "a screen never initialised releases nothing";

    // Created with new so that the moment of destruction is explicit and the log can be cleared
    // just before it. The swap chain goes last, after the device that made it.
    auto* screen = new TVexilScreen(nullptr, direct3d);
    configure(*screen);
    ASSERT_TRUE(screen->Initialize());
    world.log.clear();
    delete screen;
    EXPECT_EQ(destroyed(), (Strings{"~Device", "~Direct3D", "~SwapChain"}));
    EXPECT_EQ(liveSinceSetUp(), 0);
}

// The log is not cleared between the two calls. The first entry is the back buffer of the first
// start; then the old Direct3D object, device and swap chain go in the order in which their
// successors are made, and the last entry is the second start's back buffer. Three live objects at
// the end mean that nothing of the first set is left.
TEST_F(ScreenTest, ASecondInitializeReplacesEveryObject)
{
    TVexilScreen screen(nullptr, direct3d);
    configure(screen);
    ASSERT_TRUE(screen.Initialize());
    ASSERT_TRUE(screen.Initialize());
    EXPECT_EQ(destroyed(), (Strings{"~BackBuffer", "~Direct3D", "~Device", "~SwapChain", "~BackBuffer"}));
    EXPECT_EQ(liveSinceSetUp(), 3) << "Direct3D, device and swap chain";
}

}  // namespace
