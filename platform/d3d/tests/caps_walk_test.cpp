// The capability record against the device: every blend factor pair it claims is drawn and
// compared with the factors' public definitions, every one it does not claim is refused, and its
// texture limits, texture operations and presentation intervals are tried by creating and drawing.
// A change to either side that the other does not follow fails here.

#include "test_support.h"

#include <vexil/d3d/caps.h>
#include <vexil/d3d/d3d8.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace vexil::d3d::testing {
namespace {

constexpr DWORD blendBit(DWORD blend)
{
    return 1u << (blend - 1);
}

std::uint32_t channelOf(std::uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

// The factor (0-255) of one channel (shift 24 is alpha), as the public definition states it.
// s: the texel after modulation by the sprite's colour; d: the target pixel.
std::uint32_t factor(DWORD blend, std::uint32_t s, std::uint32_t d, int shift)
{
    const std::uint32_t sa = s >> 24, da = d >> 24;
    switch (blend) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 255;
    case D3DBLEND_SRCCOLOR:
        return channelOf(s, shift);
    case D3DBLEND_INVSRCCOLOR:
        return 255 - channelOf(s, shift);
    case D3DBLEND_SRCALPHA:
        return sa;
    case D3DBLEND_INVSRCALPHA:
        return 255 - sa;
    case D3DBLEND_DESTALPHA:
        return da;
    case D3DBLEND_INVDESTALPHA:
        return 255 - da;
    case D3DBLEND_DESTCOLOR:
        return channelOf(d, shift);
    case D3DBLEND_INVDESTCOLOR:
        return 255 - channelOf(d, shift);
    case D3DBLEND_SRCALPHASAT:
        return shift == 24 ? 255 : std::min(sa, 255 - da);
    default:
        ADD_FAILURE() << "no single factor " << blend;
        return 0;
    }
}

std::uint32_t expectedBlend(DWORD source, DWORD destination, std::uint32_t s, std::uint32_t d)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t sum =
            channelOf(s, shift) * factor(source, s, d, shift) + channelOf(d, shift) * factor(destination, s, d, shift);
        result |= std::min<std::uint32_t>(255, (sum + 127) / 255) << shift;
    }
    return result;
}

std::uint32_t modulate(std::uint32_t texel, std::uint32_t color)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= ((channelOf(texel, shift) * channelOf(color, shift) + 127) / 255) << shift;
    return result;
}

// Equal but for rounding: at most 1 apart in every channel.
::testing::AssertionResult nearlyEqual(std::uint32_t actual, std::uint32_t expected)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(channelOf(actual, shift)) - int(channelOf(expected, shift))) > 1)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " instead of 0x" << expected;
    return ::testing::AssertionSuccess();
}

class CapsWalkTest : public LeakCheck {
protected:
    void SetUp() override
    {
        direct3d = ComPtr<IDirect3D8>::adopt(Direct3DCreate8(D3D_SDK_VERSION));
        ASSERT_TRUE(direct3d);
        ASSERT_EQ(direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
        device = createDevice(&window, windowedParameters(&window, 4, 4, D3DFMT_A8R8G8B8));
        ASSERT_TRUE(device);
        ASSERT_EQ(D3DXCreateSprite(device.get(), sprite.put()), D3D_OK);
        texture = makeTexture(device.get(), 1, 1, {kTexel});
    }

    // Draws the texel over kTarget with the two factors; the pixel, or the draw's failure.
    HRESULT drawBlended(DWORD source, DWORD destination, D3DCOLOR color, std::uint32_t& pixel)
    {
        EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kTarget, 1.0f, 0), D3D_OK);
        EXPECT_EQ(sprite->Begin(), D3D_OK);
        device->SetRenderState(D3DRS_SRCBLEND, source);
        device->SetRenderState(D3DRS_DESTBLEND, destination);
        const D3DXVECTOR2 position{1, 1};
        const HRESULT hr = sprite->Draw(texture.get(), nullptr, nullptr, nullptr, 0.0f, &position, color);
        EXPECT_EQ(sprite->End(), D3D_OK);
        ComPtr<IDirect3DSurface8> target;
        EXPECT_EQ(device->GetRenderTarget(target.put()), D3D_OK);
        pixel = readPixels(target.get())[4 + 1];
        return hr;
    }

    static constexpr std::uint32_t kTexel = 0x80C04020u;
    static constexpr std::uint32_t kTarget = 0x60306090u;
    // Modulates every channel, alpha included (the MODULATE texture operation).
    static constexpr D3DCOLOR kColor = 0xC0FF80FFu;

    HeadlessPresentTarget window{{4, 4}};
    ComPtr<IDirect3D8> direct3d;
    D3DCAPS8 caps{};
    ComPtr<IDirect3DDevice8> device;
    ComPtr<ID3DXSprite> sprite;
    ComPtr<IDirect3DTexture8> texture;
};

TEST_F(CapsWalkTest, EveryClaimedBlendPairDrawsByItsDefinitionAndNoOtherDraws)
{
    const std::uint32_t source = modulate(kTexel, kColor);
    int drawn = 0;
    for (DWORD src = D3DBLEND_ZERO; src <= D3DBLEND_BOTHINVSRCALPHA; ++src) {
        const bool both = src == D3DBLEND_BOTHSRCALPHA || src == D3DBLEND_BOTHINVSRCALPHA;
        for (DWORD dst = D3DBLEND_ZERO; dst <= D3DBLEND_BOTHINVSRCALPHA; ++dst) {
            const std::string what = "source " + std::to_string(src) + ", destination " + std::to_string(dst);
            const bool claimed = (caps.SrcBlendCaps & blendBit(src)) && (both || (caps.DestBlendCaps & blendBit(dst)));
            std::uint32_t pixel = 0;
            const HRESULT hr = drawBlended(src, dst, kColor, pixel);
            if (!claimed) {
                EXPECT_EQ(hr, D3DERR_INVALIDCALL) << what << " is not claimed but draws";
                EXPECT_EQ(pixel, kTarget) << what;
                continue;
            }
            ASSERT_EQ(hr, D3D_OK) << what << " is claimed but does not draw";
            ++drawn;
            // A "both" source factor sets the destination factor itself, whatever the state holds.
            const DWORD s = src == D3DBLEND_BOTHSRCALPHA      ? DWORD(D3DBLEND_SRCALPHA)
                            : src == D3DBLEND_BOTHINVSRCALPHA ? DWORD(D3DBLEND_INVSRCALPHA)
                                                              : src;
            const DWORD d = src == D3DBLEND_BOTHSRCALPHA      ? DWORD(D3DBLEND_INVSRCALPHA)
                            : src == D3DBLEND_BOTHINVSRCALPHA ? DWORD(D3DBLEND_SRCALPHA)
                                                              : dst;
            EXPECT_TRUE(nearlyEqual(pixel, expectedBlend(s, d, source, kTarget))) << what;
        }
    }
    // Something was claimed at all: eleven factors on both sides, and the two "both" ones.
    EXPECT_EQ(drawn, 11 * 11 + 2 * 13);

    // A "both" source factor also ignores a destination state that is no factor at all.
    for (DWORD src : {DWORD(D3DBLEND_BOTHSRCALPHA), DWORD(D3DBLEND_BOTHINVSRCALPHA)}) {
        std::uint32_t withZero = 0, withJunk = 0;
        EXPECT_EQ(drawBlended(src, 0, kColor, withZero), D3D_OK);
        EXPECT_EQ(drawBlended(src, 99, kColor, withJunk), D3D_OK);
        EXPECT_EQ(withZero, withJunk);
    }
}

TEST_F(CapsWalkTest, TextureOperationsAreTheOnesTheSpriteDraws)
{
    ASSERT_GE(caps.MaxTextureBlendStages, 1u);
    ASSERT_GE(caps.MaxSimultaneousTextures, 1u);
    std::uint32_t pixel = 0;
    // SELECTARG1: the texel as it is under opaque white, copied without blending.
    ASSERT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_SELECTARG1);
    ASSERT_EQ(drawBlended(D3DBLEND_ONE, D3DBLEND_ZERO, 0xFFFFFFFFu, pixel), D3D_OK);
    EXPECT_EQ(pixel, kTexel);
    // MODULATE: the texel times the colour, channel by channel.
    ASSERT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_MODULATE);
    ASSERT_EQ(drawBlended(D3DBLEND_ONE, D3DBLEND_ZERO, kColor, pixel), D3D_OK);
    EXPECT_TRUE(nearlyEqual(pixel, modulate(kTexel, kColor)));
    // Nothing the sprite cannot do is claimed.
    EXPECT_EQ(caps.TextureOpCaps & ~(D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_MODULATE), 0u);
    EXPECT_EQ(caps.MaxTextureBlendStages, 1u);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 1u);
}

TEST_F(CapsWalkTest, TexturesOfTheClaimedSizesAndFormatAreCreated)
{
    ASSERT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_ALPHA);
    const UINT w = caps.MaxTextureWidth, h = caps.MaxTextureHeight;
    ASSERT_GE(std::min(w, h), 1u);
    EXPECT_GE(caps.MaxTextureAspectRatio, std::max(w, h)) << "a one-texel-high strip is as wide as allowed";
    struct Case {
        UINT width, height;
        bool fits;
    };
    const Case cases[] = {{w, 1, true}, {1, h, true}, {w + 1, 1, false}, {1, h + 1, false}};
    for (const Case& c : cases) {
        ComPtr<IDirect3DTexture8> made;
        EXPECT_EQ(device->CreateTexture(c.width, c.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, made.put()),
                  c.fits ? D3D_OK : D3DERR_INVALIDCALL)
            << c.width << " x " << c.height;
        if (!made)
            continue;
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(made->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8) << "the claimed alpha is in the format";
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
    }
    // Alpha reaches the drawing: a texel of alpha 0 over the target leaves it.
    auto clear = makeTexture(device.get(), 1, 1, {0x00FFFFFFu});
    std::swap(texture, clear);
    std::uint32_t pixel = 0;
    ASSERT_EQ(drawBlended(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFFFFFFFu, pixel), D3D_OK);
    EXPECT_EQ(pixel, kTarget);
}

TEST_F(CapsWalkTest, ClaimedPresentationIntervalsCreateFullScreenDevicesAndOthersAreRefused)
{
    HeadlessPresentTarget screen{{16, 16}};
    const std::array intervals = {D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_ONE, D3DPRESENT_INTERVAL_TWO,
                                  D3DPRESENT_INTERVAL_THREE, D3DPRESENT_INTERVAL_FOUR};
    for (DWORD interval : intervals) {
        D3DPRESENT_PARAMETERS parameters = windowedParameters(&screen, 16, 16);
        parameters.Windowed = FALSE;
        parameters.FullScreen_PresentationInterval = interval;
        ComPtr<IDirect3DDevice8> fullScreen;
        const HRESULT hr = direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &screen,
                                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, fullScreen.put());
        EXPECT_EQ(hr, (caps.PresentationIntervals & interval) ? D3D_OK : D3DERR_INVALIDCALL) << std::hex << interval;
    }
    ASSERT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    EXPECT_TRUE(device) << "a windowed device was created";
}

}  // namespace
}  // namespace vexil::d3d::testing
