/*
 * Checks the object that Direct3DCreate8 hands out: which SDK versions yield one, how its
 * references count, and what identity and caps it reports. Every test makes its own objects and
 * lets go of them before the fixture compares the live-object count with the one taken at the
 * start. Successful identity and caps queries go to adapter 0, the software one, because how many
 * others follow depends on the machine. The last test reaches the same object through the
 * Direct3DApi interface and sets a fake beside it.
 */
#include <vexil/d3d/d3d8.h>
#include <vexil/d3d/direct3d_api.h>
#include <vexil/d3d/present_target.h>
#include <vexil/testing/fake_direct3d.h>
#include <vexil/testing/headless_present_target.h>
#include <vexil_version.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using vexil::d3d::ComPtr;
using vexil::d3d::Unknown;

namespace {

// Every test must leave no Direct3D object alive behind it.
class Direct3DTest : public testing::Test {
protected:
    // The count is compared with this baseline rather than with zero, so objects alive before the
    // test do not fail it.
    void SetUp() override { liveBefore_ = Unknown::liveObjects(); }
    // Runs after the test body has returned, when its ComPtr locals have already released.
    // Equality catches a release too many as well as one too few.
    void TearDown() override { EXPECT_EQ(Unknown::liveObjects(), liveBefore_) << "an object was not released"; }

    // adopt takes over the reference the call returns; adding another would leave the object alive
    // at TearDown. For a refused version the pointer is empty.
    static ComPtr<IDirect3D8> create(UINT sdk = 120) { return ComPtr<IDirect3D8>::adopt(Direct3DCreate8(sdk)); }

    long liveBefore_ = 0;
};

TEST_F(Direct3DTest, AcceptsOnlyTheTwoSdkVersionsTheToolsPass)
{
    struct Case {
        UINT sdk;
        bool object;
    };
    // The neighbours on both sides of 120 and 220 are tried, so a check by range instead of by
    // exact value would fail.
    for (Case c : {Case{120, true}, Case{220, true}, Case{0, false}, Case{119, false}, Case{121, false},
                   Case{219, false}, Case{221, false}, Case{32, false}, Case{0xFFFFFFFF, false}}) {
        // Held as a raw pointer so that the result of Release can be checked. Only EXPECTs stand
        // before that Release, so a failed check still reaches it and does not add a leak.
        IDirect3D8* d3d = Direct3DCreate8(c.sdk);
        EXPECT_EQ(d3d != nullptr, c.object) << "SDK " << c.sdk;
        if (d3d) {
            EXPECT_EQ(Unknown::liveObjects(), liveBefore_ + 1) << "SDK " << c.sdk;
            // The software adapter, then one per Vulkan device the machine has.
            EXPECT_GE(d3d->GetAdapterCount(), 1u);
            EXPECT_EQ(d3d->Release(), 0u);
        }
    }
}

TEST_F(Direct3DTest, CountedReferenceKeepsTheObjectUntilTheLastRelease)
{
    IDirect3D8* d3d = Direct3DCreate8(220);
    ASSERT_NE(d3d, nullptr);
    // The object starts with one reference, held by the caller: AddRef makes 2, the first Release
    // 1, the last 0.
    EXPECT_EQ(d3d->AddRef(), 2u);
    EXPECT_EQ(d3d->Release(), 1u);
    EXPECT_EQ(Unknown::liveObjects(), liveBefore_ + 1);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(Direct3DTest, IdentityNamesTheSoftwareRasterizerAndTheToolSetVersion)
{
    auto d3d = create();
    D3DADAPTER_IDENTIFIER8 id;
    // Filled with a non-zero pattern so that a field the call fails to write shows up: VendorId
    // would read 0xCCCCCCCC instead of 0.
    std::memset(&id, 0xCC, sizeof id);
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);

    // Both terminators are asserted first, since building a std::string from an unterminated array
    // would read past its end.
    ASSERT_NE(std::memchr(id.Driver, 0, sizeof id.Driver), nullptr);
    ASSERT_NE(std::memchr(id.Description, 0, sizeof id.Description), nullptr);
    EXPECT_NE(std::string(id.Driver).find("software rasterizer"), std::string::npos) << id.Driver;
    EXPECT_EQ(std::string(id.Description), "Vexil tool set software rasterizer");

    // Each half packs two numbers of 16 bits: a version 2.3 would give 0x00020003 here. HighPart
    // is signed, hence the cast before comparing.
    EXPECT_EQ(DWORD(id.DriverVersion.HighPart), DWORD(VEXIL_VERSION_MAJOR << 16 | VEXIL_VERSION_MINOR));
    EXPECT_EQ(id.DriverVersion.LowPart, DWORD(VEXIL_VERSION_PATCH << 16 | VEXIL_VERSION_TWEAK));
    EXPECT_EQ(id.VendorId, 0u);
    EXPECT_EQ(id.DeviceId, 0u);
    EXPECT_EQ(id.SubSysId, 0u);
    EXPECT_EQ(id.Revision, 0u);
    EXPECT_EQ(id.WHQLLevel, 0u);

    // The identifier is fixed: a second object and the no-WHQL query report the same one.
    D3DADAPTER_IDENTIFIER8 again{};
    // The temporary object lives until the end of this statement, long enough for the call, and is
    // released before the next line.
    ASSERT_EQ(create(220)->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &again), D3D_OK);
    EXPECT_EQ(std::memcmp(&again.DeviceIdentifier, &id.DeviceIdentifier, sizeof(GUID)), 0);
    // Two identifiers left at zero would also compare equal above; this rules that out.
    EXPECT_NE(id.DeviceIdentifier.Data1, 0u);
}

TEST_F(Direct3DTest, BadCallsAreRefusedAndLeaveTheRecordsAlone)
{
    auto d3d = create();
    // The first ordinal past the machine's adapters.
    const UINT past = d3d->GetAdapterCount();
    D3DADAPTER_IDENTIFIER8 id{};
    // A marker value: every refused call below gets this same record, and the check after them
    // shows that none wrote to it.
    id.VendorId = 77;
    EXPECT_EQ(d3d->GetAdapterIdentifier(past, 0, &id), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterIdentifier(0xFFFFFFFF, 0, &id), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0x1, &id), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(id.VendorId, 77u);

    D3DCAPS8 caps{};
    caps.MaxTextureWidth = 77;
    EXPECT_EQ(d3d->GetDeviceCaps(past, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    // The adapter is valid here, so the device type alone causes the refusal: only HAL is served.
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetDeviceCaps(0, static_cast<D3DDEVTYPE>(0), &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(caps.MaxTextureWidth, 77u);

    D3DDISPLAYMODE mode{};
    EXPECT_EQ(d3d->GetAdapterDisplayMode(past, &mode), D3DERR_INVALIDCALL);
}

TEST_F(Direct3DTest, HalCapsStateWhatTheSoftwareDeviceRenders)
{
    auto d3d = create();
    D3DCAPS8 caps;
    std::memset(&caps, 0xCC, sizeof caps);
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);

    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.AdapterOrdinal, 0u);
    EXPECT_EQ(caps.Caps2, D3DCAPS2_CANRENDERWINDOWED);
    EXPECT_EQ(caps.PresentationIntervals, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(caps.DevCaps, D3DDEVCAPS_TEXTURESYSTEMMEMORY);

    // All thirteen factors as source, the eleven other than the two "both" ones as destination
    // (the caps walk in the sprite tests draws each pair).
    EXPECT_EQ(caps.SrcBlendCaps, 0x1FFFu);
    // 0x1FFF has the thirteen low bits set and 0x07FF the eleven lowest; the difference, 0x1800,
    // is the two "both" factors.
    EXPECT_EQ(caps.DestBlendCaps, 0x07FFu);

    // One stage, one texture, multiplied by the sprite's colour.
    EXPECT_EQ(caps.MaxTextureBlendStages, 1u);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 1u);
    EXPECT_EQ(caps.TextureOpCaps, D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_MODULATE);

    // Textures of any size up to 65536 on a side (and 2^28 texels), with alpha, filtered by point
    // or bilinear, clamped.
    EXPECT_EQ(caps.TextureCaps, D3DPTEXTURECAPS_ALPHA);
    // With these two bits clear, a caller need not round texture sizes up to powers of two or make
    // them square.
    EXPECT_EQ(caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY), 0u);
    EXPECT_EQ(caps.MaxTextureWidth, 65536u);
    EXPECT_EQ(caps.MaxTextureHeight, 65536u);
    EXPECT_EQ(caps.TextureFilterCaps, D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                          D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR);
    EXPECT_EQ(caps.TextureAddressCaps, D3DPTADDRESSCAPS_CLAMP);

    // What the device does not do is 0: no cursor, 3D pipeline, depth, stencil, shaders or lights.
    // clang-format off
    for (DWORD word : {caps.Caps, caps.Caps3, caps.CursorCaps, caps.PrimitiveMiscCaps, caps.RasterCaps,
                       caps.ZCmpCaps, caps.AlphaCmpCaps, caps.ShadeCaps, caps.CubeTextureFilterCaps,
                       caps.VolumeTextureFilterCaps, caps.VolumeTextureAddressCaps, caps.LineCaps,
                       caps.StencilCaps, caps.FVFCaps, caps.VertexProcessingCaps,
                       caps.MaxActiveLights, caps.MaxVolumeExtent, caps.VertexShaderVersion,
                       caps.PixelShaderVersion, caps.MaxPrimitiveCount, caps.MaxStreams})
        EXPECT_EQ(word, 0u);
    // clang-format on
    EXPECT_EQ(caps.MaxPixelShaderValue, 0.0f);
}

TEST_F(Direct3DTest, TheSoftwareSeamServesTheSoftwareObjectAndTheWindowsAndAFakeChangesNothingElse)
{
    // Recognises the software object by its description. The pointer is tested first, so an empty
    // one answers false instead of being called through.
    const auto isSoftwareObject = [](const ComPtr<IDirect3D8>& d3d) {
        D3DADAPTER_IDENTIFIER8 id{};
        return d3d && d3d->GetAdapterIdentifier(0, 0, &id) == D3D_OK &&
               std::string(id.Description) == "Vexil tool set software rasterizer";
    };
    vexil::d3d::Direct3DApi& software = vexil::d3d::softwareDirect3D();
    const auto made = ComPtr<IDirect3D8>::adopt(software.Direct3DCreate8(120));
    EXPECT_TRUE(isSoftwareObject(made));
    EXPECT_EQ(made->GetAdapterCount(), create()->GetAdapterCount());
    EXPECT_FALSE(ComPtr<IDirect3D8>::adopt(software.Direct3DCreate8(7)));

    vexil::testing::HeadlessPresentTarget window({30, 20}, {5, 7});
    RECT client{};
    ASSERT_EQ(software.GetClientRect(&window, &client), TRUE);
    EXPECT_EQ(client.right, 30);
    EXPECT_EQ(client.bottom, 20);
    // A point in the client area moves by the window's place on the desktop: (1, 2) + (5, 7) = (6,
    // 9).
    POINT origin{1, 2};
    ASSERT_EQ(software.ClientToScreen(&window, &origin), TRUE);
    EXPECT_EQ(origin.x, 6);
    EXPECT_EQ(origin.y, 9);
    EXPECT_EQ(software.GetClientRect(nullptr, &client), FALSE);

    // A fake is handed to a component; the process's Direct3D stays the software one.
    vexil::testing::fake::World world;
    world.adapters.count = 5;
    // The fake keeps using world after construction: settings changed later take effect and calls
    // are recorded in it. So world is declared first and outlives it.
    vexil::testing::fake::Direct3DApi fake(world);
    EXPECT_EQ(ComPtr<IDirect3D8>::adopt(fake.Direct3DCreate8(120))->GetAdapterCount(), 5u);
    EXPECT_EQ(world.askedSdk, 120u);
    EXPECT_TRUE(isSoftwareObject(create()));
    world.noDirect3D = true;
    EXPECT_FALSE(ComPtr<IDirect3D8>::adopt(fake.Direct3DCreate8(220)));
    EXPECT_EQ(world.askedSdk, 220u);
    // The refused call updated askedSdk but made no object, so only the first one counts.
    EXPECT_EQ(world.created, 1);
}

}  // namespace
