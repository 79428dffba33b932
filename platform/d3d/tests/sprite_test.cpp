// The sprite, pixel by pixel on tiny targets.

#include "test_support.h"

#include <cmath>
#include <numbers>
#include <set>

namespace vexil::d3d::testing {
namespace {

// Draws tiny textures through a D3DX sprite onto an 8 x 8 target and compares the pixels with
// worked-out results. The fixture makes a window, a device and a sprite, then binds and clears a
// target before the test body runs. Its draw helper brackets one Draw with Begin and End; tests
// that need other blend or filter states set them between those calls, because Begin installs its
// own. Results are read back as single pixels, as rows of letters or as raw bytes.
constexpr std::uint32_t kBack = 0xFF000000u;  // opaque black target

class SpriteTest : public LeakCheck {
protected:
    // An 8 x 8 A8R8G8B8 render target cleared to opaque black, and a sprite.
    void SetUp() override { useTarget(D3DFMT_A8R8G8B8); }

    // Creates, binds and clears a target in that order, since Clear works on the bound one. Tests
    // call it again for a fresh picture or another format.
    void useTarget(D3DFORMAT format, int width = 8, int height = 8)
    {
        target.reset();
        ASSERT_EQ(
            device->CreateRenderTarget(UINT(width), UINT(height), format, D3DMULTISAMPLE_NONE, TRUE, target.put()),
            D3D_OK);
        ASSERT_EQ(device->SetRenderTarget(target.get(), nullptr), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBack, 1.0f, 0), D3D_OK);
    }

    // The row length of 8 is fixed here and in picture, so a target of another width would be
    // indexed wrongly. The whole target is read back for each pixel asked for.
    std::uint32_t at(int x, int y) { return readPixels(target.get())[std::size_t(y) * 8 + std::size_t(x)]; }

    // Hands back Draw's own result so that refusals can be tested, and calls End even after a
    // refused Draw, leaving the sprite ready for the next one. EXPECT is used because ASSERT needs
    // a function that returns void.
    HRESULT draw(IDirect3DTexture8* texture, const RECT* source, const D3DXVECTOR2* scaling, D3DXVECTOR2 centre,
                 float rotation, D3DXVECTOR2 translation, D3DCOLOR color = 0xFFFFFFFFu)
    {
        EXPECT_EQ(sprite->Begin(), D3D_OK);
        const HRESULT hr = sprite->Draw(texture, source, scaling, &centre, rotation, &translation, color);
        EXPECT_EQ(sprite->End(), D3D_OK);
        return hr;
    }

    // Rows of the 8 x 8 target as text, one letter per pixel, from a legend.
    std::vector<std::string> picture(const std::vector<std::pair<std::uint32_t, char>>& legend)
    {
        const auto pixels = readPixels(target.get());
        // A pixel whose value is not in the legend stays '?', so an unexpected colour fails the
        // comparison instead of passing as background.
        std::vector<std::string> rows(8, std::string(8, '?'));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                for (const auto& [value, letter] : legend)
                    if (pixels[std::size_t(y) * 8 + std::size_t(x)] == value)
                        rows[std::size_t(y)][std::size_t(x)] = letter;
        return rows;
    }

    HeadlessPresentTarget window{{8, 8}};
    ComPtr<IDirect3DDevice8> device = createDevice(&window, windowedParameters(&window, 8, 8));
    ComPtr<IDirect3DSurface8> target;
    // Initialised after the device because members are set up in declaration order. The lambda
    // lets the creation be checked inside the initialiser.
    ComPtr<ID3DXSprite> sprite = [this] {
        ComPtr<ID3DXSprite> created;
        EXPECT_EQ(D3DXCreateSprite(device.get(), created.put()), D3D_OK);
        return created;
    }();
};

constexpr std::uint32_t A = 0xFFFF0000u, B = 0xFF00FF00u, C = 0xFF0000FFu, D = 0xFFFFFFFFu;
const std::vector<std::pair<std::uint32_t, char>> kLegend = {{kBack, '.'}, {A, 'A'}, {B, 'B'}, {C, 'C'}, {D, 'D'}};

// A sheet of 2 x 2 tiles in a grid of 3 x 2; tile 4 (column 1, row 1) holds A B / C D.
ComPtr<IDirect3DTexture8> sheet(IDirect3DDevice8* device)
{
    // The filler grey is not in kLegend, so a texel read from outside the tile appears as '?'.
    // Tile numbers count from 0 along the rows: 1 * 3 + 1 = 4.
    std::vector<std::uint32_t> texels(6 * 4, 0xFF808080u);
    texels[2 * 6 + 2] = A;
    texels[2 * 6 + 3] = B;
    texels[3 * 6 + 2] = C;
    texels[3 * 6 + 3] = D;
    return makeTexture(device, 6, 4, texels);
}

const RECT kTile4{2, 2, 4, 4};

TEST_F(SpriteTest, ATileOfASheetIsCopiedWithItsTopLeftAtTheTranslation)
{
    auto texture = sheet(device.get());
    // With no scaling or turn, source pixel (2, 2) lands on (5, 2). The centre has no effect on
    // such a draw.
    ASSERT_EQ(draw(texture.get(), &kTile4, nullptr, {1, 1}, 0.0f, {5, 2}), D3D_OK);
    const std::vector<std::string> expected = {
        "........", "........", ".....AB.", ".....CD.", "........", "........", "........", "........",
    };
    EXPECT_EQ(picture(kLegend), expected);
}

TEST_F(SpriteTest, EveryDrawReachesTheWindowAtTheNextPresent)
{
    // Into the back buffer over a fresh clear each frame: copied tiles at two places, then a
    // rotated one that is filtered. The window must show what the same draws give on the test's
    // own target (the back buffer itself is not read: a lock counts as writing all of it).
    ComPtr<IDirect3DSurface8> backBuffer;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.put()), D3D_OK);
    auto texture = sheet(device.get());
    auto drawFrame = [&](IDirect3DSurface8* into, D3DXVECTOR2 position, float rotation) {
        ASSERT_EQ(device->SetRenderTarget(into, nullptr), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBack, 1.0f, 0), D3D_OK);
        ASSERT_EQ(draw(texture.get(), &kTile4, nullptr, {1, 1}, rotation, position), D3D_OK);
    };
    // The second frame moves the tile, so the place it left must be shown as background again. The
    // last returns to an earlier position after a filtered, rotated frame.
    const std::pair<D3DXVECTOR2, float> frames[] = {{{1, 1}, 0.0f}, {{5, 5}, 0.0f}, {{3, 2}, 0.5f}, {{5, 5}, 0.0f}};
    for (const auto& [position, rotation] : frames) {
        drawFrame(backBuffer.get(), position, rotation);
        ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // Repeats the draw on the test's own target to get the expected picture. This also rebinds
        // the render target, which is why drawFrame binds the one it needs at its start.
        drawFrame(target.get(), position, rotation);
        const std::vector<std::uint32_t> read = readPixels(target.get());
        FramePixels expected(read.begin(), read.end());
        // The window shows opaque pixels, while filtering and blending may leave other alpha
        // values in the target.
        for (std::uint32_t& pixel : expected)
            pixel |= 0xFF000000u;
        EXPECT_EQ(window.lastFrame()->pixels, expected) << "at " << position.x << ", " << position.y;
    }
}

TEST_F(SpriteTest, QuarterAndHalfTurnsAboutTheTileCentreAreExact)
{
    auto texture = sheet(device.get());
    struct Case {
        float rotation;
        std::vector<std::string> rows;  // rows 2 and 3, columns 2 and 3
    };
    // Positive rotation turns x towards y (clockwise on the screen); the kit passes -(degrees).
    const float quarter = -(90.0f * std::numbers::pi_v<float> / 180.0f);
    // For a clockwise quarter turn the centre of A is (-0.5, -0.5) from the middle and moves to
    // (0.5, -0.5), the top right. The rows therefore read CA, DB.
    const Case cases[] = {
        {-quarter, {"CA", "DB"}},
        {quarter, {"BD", "AC"}},
        {std::numbers::pi_v<float>, {"DC", "BA"}},
        {-(180.0f * std::numbers::pi_v<float> / 180.0f), {"DC", "BA"}},
    };
    for (const Case& c : cases) {
        useTarget(D3DFMT_A8R8G8B8);
        // Centre (1, 1) is the middle of the 2 x 2 tile, so turning keeps it on columns and rows 2
        // and 3. An error in the pivot would spill into the neighbours checked below.
        ASSERT_EQ(draw(texture.get(), &kTile4, nullptr, {1, 1}, c.rotation, {2, 2}), D3D_OK);
        const auto rows = picture(kLegend);
        EXPECT_EQ(rows[2].substr(2, 2), c.rows[0]) << "rotation " << c.rotation;
        EXPECT_EQ(rows[3].substr(2, 2), c.rows[1]) << "rotation " << c.rotation;
        EXPECT_EQ(rows[1], "........");
        EXPECT_EQ(rows[4], "........");
        EXPECT_EQ(rows[2].substr(4), "....");
    }
}

TEST_F(SpriteTest, DoubleScaleAboutTheCentreFiltersWithExactWeights)
{
    // Red runs 0, 255 across; green 0, 255 down. Centre (2, 2) is the middle of the 4 x 4 result.
    auto texture = makeTexture(device.get(), 2, 2, {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFFFFFF00u});
    const D3DXVECTOR2 scale{2, 2};
    ASSERT_EQ(draw(texture.get(), nullptr, &scale, {2, 2}, 0.0f, {1, 3}), D3D_OK);
    // Pixel centres fall on texels (edge pixels, clamped) or a quarter between: weights 0, 64, 192, 256 of 256.
    const std::uint32_t levels[] = {0, 64, 191, 255};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(1 + x, 3 + y), 0xFF000000u | levels[x] << 16 | levels[y] << 8) << x << ", " << y;
    // One pixel beyond each side of the result, which covers columns 1 to 4 and rows 3 to 6.
    EXPECT_EQ(at(0, 3), kBack);
    EXPECT_EQ(at(5, 3), kBack);
    EXPECT_EQ(at(1, 2), kBack);
    EXPECT_EQ(at(1, 7), kBack);
}

TEST_F(SpriteTest, PointSamplingAfterBeginMakesEveryTexelAnExactSquare)
{
    auto texture = sheet(device.get());
    const D3DXVECTOR2 scale{3, 3};
    const D3DXVECTOR2 centre{0, 0}, translation{1, 1};
    ASSERT_EQ(sprite->Begin(), D3D_OK);
    DWORD filter = 0;
    device->GetTextureStageState(0, D3DTSS_MAGFILTER, &filter);
    EXPECT_EQ(filter, DWORD(D3DTEXF_LINEAR)) << "Begin filters scaled sprites";
    // Must come after Begin, which sets linear filtering. Set earlier, it would be overwritten and
    // the squares would have blended edges.
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT), D3D_OK);
    ASSERT_EQ(sprite->Draw(texture.get(), &kTile4, &scale, &centre, 0.0f, &translation, 0xFFFFFFFFu), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);
    device->GetTextureStageState(0, D3DTSS_MAGFILTER, &filter);
    EXPECT_EQ(filter, DWORD(D3DTEXF_POINT)) << "End puts back what Begin found";
    EXPECT_EQ(picture(kLegend), (std::vector<std::string>{
                                    "........",
                                    ".AAABBB.",
                                    ".AAABBB.",
                                    ".AAABBB.",
                                    ".CCCDDD.",
                                    ".CCCDDD.",
                                    ".CCCDDD.",
                                    "........",
                                }));
    // Texture stages run from 0 to 7, so stage 8 is refused.
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_MAGFILTER, D3DTEXF_POINT), D3DERR_INVALIDCALL);
}

// The bytes of a surface's rows, whatever its format.
std::vector<std::uint8_t> rawRows(IDirect3DSurface8* surface, int rowBytes, int rows)
{
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<std::uint8_t> bytes(std::size_t(rowBytes) * std::size_t(rows));
    // Copied row by row because the pitch may be larger than the bytes of a row; the padding must
    // not enter the comparison.
    for (int y = 0; y < rows; ++y)
        std::memcpy(bytes.data() + std::size_t(y) * std::size_t(rowBytes),
                    static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch, std::size_t(rowBytes));
    EXPECT_EQ(surface->UnlockRect(), D3D_OK);
    return bytes;
}

TEST_F(SpriteTest, PointSampledDrawsOverAFreshClearMatchTheSameDrawsOverAnyTarget)
{
    // Right after a whole clear the target holds one value, and rows that sample the same texels
    // are blended once and copied. The same draw onto the same picture reached by other writes
    // (cleared, one pixel changed and put back) blends every row into the target itself.
    auto texture = makeTexture(device.get(), 2, 2, {0x00000000u, 0x80FF0000u, 0xFF00FF00u, 0x40123456u});
    struct Blend {
        const char* what;
        DWORD enabled, source, destination;
        D3DCOLOR color;
    };
    const Blend blends[] = {
        {"over", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFFFFFFFu},
        {"additive, modulated", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0x80FF8040u},
        {"not blended", FALSE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFFFFFFFu},
    };
    struct Placement {
        D3DXVECTOR2 scale, translation;
    };
    // The first places whole 3 x 3 squares, and the second has fractional edges and is cut at the
    // left. The third overfills the target: texel edges at -10 + 16 = 6 and -12 + 16 = 4 split it
    // between four texels.
    const Placement placements[] = {{{3, 3}, {1, 1}}, {{2.5f, 1.5f}, {-0.7f, 0.4f}}, {{16, 16}, {-10, -12}}};
    const std::pair<D3DFORMAT, int> formats[] = {{D3DFMT_A8R8G8B8, 4}, {D3DFMT_X8R8G8B8, 4}, {D3DFMT_R5G6B5, 2}};
    constexpr D3DCOLOR background = 0xC0405060u;
    for (const auto& [format, bytes] : formats)
        for (const Blend& blend : blends)
            for (const Placement& placement : placements) {
                // Format and byte count are captured by explicit copies, as not every compiler
                // lets a lambda capture structured bindings directly.
                auto drawOnce = [&, format = format, bytes = bytes](bool putBack) {
                    useTarget(format);
                    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0), D3D_OK);
                    if (putBack) {
                        // Writing the corner and putting it back leaves the same picture, but no
                        // longer one that comes from a single whole clear.
                        const D3DRECT corner{7, 7, 8, 8};
                        EXPECT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
                        EXPECT_EQ(device->Clear(1, &corner, D3DCLEAR_TARGET, background, 1.0f, 0), D3D_OK);
                    }
                    const D3DXVECTOR2 centre{0, 0};
                    EXPECT_EQ(sprite->Begin(), D3D_OK);
                    // Set between Begin and End, since Begin installs its own blend states and
                    // filter.
                    device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend.enabled);
                    device->SetRenderState(D3DRS_SRCBLEND, blend.source);
                    device->SetRenderState(D3DRS_DESTBLEND, blend.destination);
                    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
                    EXPECT_EQ(sprite->Draw(texture.get(), nullptr, &placement.scale, &centre, 0.0f,
                                           &placement.translation, blend.color),
                              D3D_OK);
                    EXPECT_EQ(sprite->End(), D3D_OK);
                    return rawRows(target.get(), 8 * bytes, 8);
                };
                const std::vector<std::uint8_t> cleared = drawOnce(false);
                const std::vector<std::uint8_t> reached = drawOnce(true);
                // Counts distinct pixel values, so that two equally blank pictures cannot pass as
                // a match.
                std::set<std::vector<std::uint8_t>> pixels;
                for (std::size_t at = 0; at < cleared.size(); at += std::size_t(bytes))
                    pixels.emplace(cleared.begin() + std::ptrdiff_t(at), cleared.begin() + std::ptrdiff_t(at + bytes));
                EXPECT_GE(pixels.size(), 3u) << "the draw shows the background and at least two texels: " << blend.what
                                             << " at scale " << placement.scale.x << " format " << format;
                // Compares raw bytes, so alpha and the unused X byte must match as well as the
                // visible colour.
                EXPECT_EQ(cleared, reached) << blend.what << " at scale " << placement.scale.x << " format " << format;
            }
}

TEST_F(SpriteTest, ScaledAndRotatedDrawsNeverReadANeighbouringTile)
{
    // Two 4 x 4 tiles side by side: red with transparent corners, then opaque green.
    std::vector<std::uint32_t> texels(8 * 4, 0xFF00FF00u);
    // The tile has no green at all, even in its transparent texels. A green bit in the result can
    // then come only from the tile beside it.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels[std::size_t(y) * 8 + std::size_t(x)] = (x + y) % 3 == 0 ? 0x00000000u : 0xFFFF0000u;
    auto texture = makeTexture(device.get(), 8, 4, texels);
    const RECT tile0{0, 0, 4, 4};
    const D3DXVECTOR2 scalings[] = {{1.75f, 1.75f}, {1.0f, 1.0f}, {0.6f, 1.3f}};
    const float rotations[] = {0.0f, 0.5f, -2.2f};
    for (const D3DXVECTOR2& scale : scalings) {
        for (float rotation : rotations) {
            useTarget(D3DFMT_A8R8G8B8);
            ASSERT_EQ(draw(texture.get(), &tile0, &scale, {3.5f, 3.5f}, rotation, {0.3f, 0.6f}), D3D_OK);
            int painted = 0;
            for (std::uint32_t pixel : readPixels(target.get())) {
                EXPECT_EQ(pixel & 0x0000FF00u, 0u) << "green came in at scale " << scale.x << " rotation " << rotation;
                // Adds one for each pixel that differs from the background. The later check on
                // this count keeps the test from passing when nothing was drawn.
                painted += pixel != kBack;
            }
            EXPECT_GT(painted, 4);
        }
    }
}

TEST_F(SpriteTest, DrawsAreClippedAtEveryEdge)
{
    auto texture = makeTexture(device.get(), 4, 4, std::vector<std::uint32_t>(16, D));
    struct Case {
        D3DXVECTOR2 translation;
        float rotation;
        RECT expected;  // painted pixels
    };
    // The sprite is 4 x 4. At (-2, 1) it spans x -2 to 2, of which columns 0 and 1 remain, in rows
    // 1 to 4. At (-9, 0) it misses the target, hence the empty rectangle.
    const Case cases[] = {
        {{-2, 1}, 0.0f, {0, 1, 2, 5}},
        {{6, 1}, 0.0f, {6, 1, 8, 5}},
        {{1, -3}, 0.0f, {1, 0, 5, 1}},
        {{1, 7}, 0.0f, {1, 7, 5, 8}},
        {{-9, 0}, 0.0f, {0, 0, 0, 0}},
        {{-2, -2}, 0.0f, {0, 0, 2, 2}},
        {{6, 6}, std::numbers::pi_v<float>, {6, 6, 8, 8}},  // a half turn about (2, 2) covers (6, 6)-(10, 10)
    };
    for (const Case& c : cases) {
        useTarget(D3DFMT_A8R8G8B8);
        ASSERT_EQ(draw(texture.get(), nullptr, nullptr, {2, 2}, c.rotation, c.translation), D3D_OK);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= c.expected.left && x < c.expected.right && y >= c.expected.top &&
                                    y < c.expected.bottom;
                EXPECT_EQ(at(x, y), inside ? D : kBack)
                    << "translation " << c.translation.x << ", " << c.translation.y << " pixel " << x << ", " << y;
            }
    }
    // Large, scaled, turned and far outside: nothing is written out of bounds.
    useTarget(D3DFMT_A8R8G8B8);
    const D3DXVECTOR2 huge{300.0f, 250.0f};
    // The scaled sprite is 1200 x 1000 pixels, so nearly all of it is clipped.
    EXPECT_EQ(draw(texture.get(), nullptr, &huge, {600, 500}, 0.7f, {-500, -400}), D3D_OK);
    // These positions do not fit in a 32-bit int, so clipping has to happen before any such
    // conversion. The draw still succeeds.
    EXPECT_EQ(draw(texture.get(), nullptr, nullptr, {0, 0}, 0.0f, {-3e9f, 4e9f}), D3D_OK);
}

TEST_F(SpriteTest, ColorKeyedTexelsLeaveTheTargetAndOthersAreDrawn)
{
    // Texels a loader keyed out are transparent black; alpha blending leaves the target there.
    auto texture = makeTexture(device.get(), 2, 1, {0x00000000u, 0xFF0000FFu});
    // Grey instead of the usual black, so that a texel painted as black can be told from one that
    // left the target alone.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(draw(texture.get(), nullptr, nullptr, {0, 0}, 0.0f, {3, 3}), D3D_OK);
    EXPECT_EQ(at(3, 3), 0xFF404040u);
    EXPECT_EQ(at(4, 3), 0xFF0000FFu);
}

TEST_F(SpriteTest, BlendingFollowsTheDeviceStates)
{
    struct Case {
        const char* what;
        DWORD source, destination;
        std::uint32_t texel, color, before, after;
    };
    // In the premultiplied case red stays 128 and blue is 255 * 127 / 255 = 127. Multiply gives
    // 128 * 255 / 255 = 128 red and 128 * 64 / 255 = 32 green. The last case matches the first
    // although its destination factor is ONE: BOTHSRCALPHA sets both factors and ignores that
    // state.
    const Case cases[] = {
        // 255 * 128 / 255 = 128 red; 255 * 127 / 255 = 127 blue; alpha (128 * 128 + 255 * 127) / 255 = 191.25.
        {"alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF0000u, 0xFFFFFFFFu, 0xFF0000FFu, 0xBF80007Fu},
        // 64 + 255 * 128 / 255 = 192; 64 + 128 * 128 / 255 = 64 + 64.25.
        {"additive", D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0x80FF8000u, 0xFFFFFFFFu, 0xFF404040u, 0xFFC08040u},
        {"additive saturates", D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF808080u, 0xFFFFFFFFu},
        // 128 * 128 / 255 = 64.25 per channel; opaque.
        {"modulated", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF808080u, 0xFF808080u, 0xFF000000u, 0xFF404040u},
        // Colour 0x80FF0000 halves the alpha and keeps red only: 255 * 128 / 255 over 0.
        {"modulated alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFFFFFFFu, 0x80FF0000u, 0xFF000000u,
         0xBF800000u},
        {"premultiplied over", D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, 0x80800000u, 0xFFFFFFFFu, 0xFF0000FFu, 0xFF80007Fu},
        {"multiply", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0xFF808080u, 0xFFFFFFFFu, 0xFFFF4000u, 0xFF802000u},
        {"both source alpha", D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE, 0x80FF0000u, 0xFFFFFFFFu, 0xFF0000FFu, 0xBF80007Fu},
    };
    auto texture = makeTexture(device.get(), 1, 1, {0});
    for (const Case& c : cases) {
        D3DLOCKED_RECT locked{};
        // One texture serves every case; its single texel is rewritten before the draw.
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        *static_cast<std::uint32_t*>(locked.pBits) = c.texel;
        texture->UnlockRect(0);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, c.before, 1.0f, 0), D3D_OK);
        ASSERT_EQ(sprite->Begin(), D3D_OK);
        // Begin has just set ordinary alpha blending, so the case's factors must follow it.
        device->SetRenderState(D3DRS_SRCBLEND, c.source);
        device->SetRenderState(D3DRS_DESTBLEND, c.destination);
        const D3DXVECTOR2 position{2, 2};
        // Null source, scaling and centre draw the whole texture unscaled at the position.
        ASSERT_EQ(sprite->Draw(texture.get(), nullptr, nullptr, nullptr, 0.0f, &position, c.color), D3D_OK);
        ASSERT_EQ(sprite->End(), D3D_OK);
        EXPECT_EQ(at(2, 2), c.after) << c.what;
    }
}

TEST_F(SpriteTest, OtherTargetFormatsBlendTheSameWay)
{
    auto texture = makeTexture(device.get(), 1, 1, {0x80FF0000u});
    const D3DXVECTOR2 position{0, 0};

    useTarget(D3DFMT_X8R8G8B8);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    ASSERT_EQ(draw(texture.get(), nullptr, nullptr, {0, 0}, 0.0f, position), D3D_OK);
    EXPECT_EQ(at(0, 0), 0xFF80007Fu);  // the X byte stays opaque

    useTarget(D3DFMT_R5G6B5);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0), D3D_OK);
    ASSERT_EQ(draw(texture.get(), nullptr, nullptr, {0, 0}, 0.0f, position), D3D_OK);
    D3DLOCKED_RECT locked{};
    // Read as stored, in 16 bits, so the packing of the blended colour is checked directly: (16 <<
    // 11) | 15 is 0x800F.
    ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Red 128 -> 16 of 31, blue 127 -> 15 of 31.
    EXPECT_EQ(*static_cast<const std::uint16_t*>(locked.pBits), (16 << 11) | 15);
    target->UnlockRect();
}

TEST_F(SpriteTest, BeginSetsOrdinaryAlphaBlendingAndEndRestoresTheStates)
{
    // A value that differs from what Begin sets, so that restoring it can be observed.
    ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO), D3D_OK);
    ASSERT_EQ(sprite->Begin(), D3D_OK);
    // A second Begin is refused and must not save the states again: End would then bring back
    // Begin's own SRCALPHA instead of ZERO.
    EXPECT_EQ(sprite->Begin(), D3DERR_INVALIDCALL);
    DWORD enabled = 0, source = 0, destination = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &enabled);
    device->GetRenderState(D3DRS_SRCBLEND, &source);
    device->GetRenderState(D3DRS_DESTBLEND, &destination);
    EXPECT_EQ(enabled, DWORD(TRUE));
    EXPECT_EQ(source, DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(destination, DWORD(D3DBLEND_INVSRCALPHA));
    ASSERT_EQ(sprite->End(), D3D_OK);
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &enabled);
    device->GetRenderState(D3DRS_SRCBLEND, &source);
    EXPECT_EQ(enabled, DWORD(FALSE));
    EXPECT_EQ(source, DWORD(D3DBLEND_ZERO));
}

TEST_F(SpriteTest, WithoutBlendingTexelsReplaceTheTarget)
{
    auto texture = makeTexture(device.get(), 1, 1, {0x40123456u});
    const D3DXVECTOR2 position{1, 1};
    ASSERT_EQ(sprite->Draw(texture.get(), nullptr, nullptr, nullptr, 0.0f, &position, 0xFFFFFFFFu), D3D_OK);
    // Outside Begin and End the draw blends as between them: alpha 64 over opaque black.
    EXPECT_EQ(at(1, 1), 0xCF050D16u);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
    ASSERT_EQ(sprite->Begin(), D3D_OK);
    // Repeated because Begin has turned blending on again. Without this the texel would be blended
    // and not stored as it is, alpha 0x40 included.
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE), D3D_OK);
    ASSERT_EQ(sprite->Draw(texture.get(), nullptr, nullptr, nullptr, 0.0f, &position, 0xFFFFFFFFu), D3D_OK);
    ASSERT_EQ(sprite->End(), D3D_OK);
    EXPECT_EQ(at(1, 1), 0x40123456u);
}

TEST_F(SpriteTest, AFractionalPositionFiltersBetweenNeighbouringPixels)
{
    auto texture = makeTexture(device.get(), 1, 1, {0xFFFFFFFFu});
    ASSERT_EQ(draw(texture.get(), nullptr, nullptr, {0, 0}, 0.0f, {2.5f, 2.0f}), D3D_OK);
    // The texel spans x 2.5 to 3.5: pixel 2's centre lies on its left edge (inside), pixel 3's on
    // its right edge (outside).
    EXPECT_EQ(at(1, 2), kBack);
    // The pixel is fully white although it is half a pixel off the texel's centre: sampling is
    // clamped to the one texel, so the background is not mixed in.
    EXPECT_EQ(at(2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(at(3, 2), kBack);
}

TEST_F(SpriteTest, RefusesWhatItCannotDraw)
{
    auto texture = makeTexture(device.get(), 2, 2, std::vector<std::uint32_t>(4, D));
    // A second device with its own window, needed for a texture that does not belong to the
    // sprite's device.
    HeadlessPresentTarget otherWindow{{4, 4}};
    auto other = createDevice(&otherWindow, windowedParameters(&otherWindow, 4, 4));
    auto foreign = makeTexture(other.get(), 2, 2, std::vector<std::uint32_t>(4, D));
    // Left equals right, so the rectangle has no width.
    const RECT empty{1, 1, 1, 2};
    EXPECT_EQ(draw(nullptr, nullptr, nullptr, {0, 0}, 0.0f, {0, 0}), D3DERR_INVALIDCALL);
    EXPECT_EQ(draw(foreign.get(), nullptr, nullptr, {0, 0}, 0.0f, {0, 0}), D3DERR_INVALIDCALL);
    EXPECT_EQ(draw(texture.get(), &empty, nullptr, {0, 0}, 0.0f, {0, 0}), D3DERR_INVALIDCALL);
    EXPECT_EQ(draw(texture.get(), nullptr, nullptr, {0, 0}, std::nanf(""), {0, 0}), D3DERR_INVALIDCALL);
    ASSERT_EQ(sprite->Begin(), D3D_OK);
    // Not one of the blend factors. The draw has to refuse it, and End must still succeed
    // afterwards.
    device->SetRenderState(D3DRS_DESTBLEND, 77);
    const D3DXVECTOR2 origin{0, 0};
    EXPECT_EQ(sprite->Draw(texture.get(), nullptr, nullptr, nullptr, 0.0f, &origin, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
    ASSERT_EQ(sprite->End(), D3D_OK);
    // A refused draw must leave the target as it was cleared.
    for (std::uint32_t pixel : readPixels(target.get()))
        EXPECT_EQ(pixel, kBack);
    ComPtr<ID3DXSprite> none;
    EXPECT_EQ(D3DXCreateSprite(nullptr, none.put()), D3DERR_INVALIDCALL);
}

TEST_F(SpriteTest, ASourceRectangleBeyondTheTextureDrawsOnlyItsPartOnTheTexture)
{
    auto texture = sheet(device.get());
    const RECT below{2, 2, 4, 6};  // the tile's rows 2 and 3 lie off the 4-row sheet
    // The source is cut to rows 2 and 3, which land on target rows 1 and 2 at their usual size.
    // The part below the sheet leaves rows 3 and 4 as background, and what remains is not
    // stretched to fill them.
    ASSERT_EQ(draw(texture.get(), &below, nullptr, {1, 2}, 0.0f, {1, 1}), D3D_OK);
    const std::vector<std::string> expected = {
        "........", ".AB.....", ".CD.....", "........", "........", "........", "........", "........",
    };
    EXPECT_EQ(picture(kLegend), expected);
}

}  // namespace
}  // namespace vexil::d3d::testing
