// Textures from pictures and from file bytes.

#include "test_support.h"

#include "software_device.h"
#include "texture_from_picture.h"

namespace vexil::d3d::testing {
namespace {

// Checks how picture bytes become textures, both through createTextureFromFile on the software
// device and through the D3DX call that the fixture's load wraps. The tests build bitmap files in
// memory with bitmapFile, turn them into textures, then read level 0 back with texelsOf and
// compare exact ARGB values. Refused input must give an error code, a reason and no texture. The
// fixture gives each test its own window and device, and its LeakCheck base compares the count of
// live objects once these are gone.
std::vector<std::uint32_t> texelsOf(IDirect3DTexture8* texture)
{
    ComPtr<IDirect3DSurface8> level;
    EXPECT_EQ(texture->GetSurfaceLevel(0, level.put()), D3D_OK);
    return readPixels(level.get());
}

// Appends the lowest `bytes` bytes of the value, least significant first, and drops the rest:
// 0x102030 with 3 bytes gives 30 20 10. At most 4 bytes may be asked for, since a shift by 32
// would be undefined.
void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// An uncompressed 24-bit bottom-up bitmap file of the given pixels (0xRRGGBB, rows top-down).
std::vector<std::uint8_t> bitmapFile(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    // Rows in a bitmap file are padded to a multiple of four bytes: width 3 needs 9 bytes and
    // takes 12, width 2 needs 6 and takes 8.
    const std::uint32_t rowBytes = (std::uint32_t(width) * 3 + 3) & ~3u;
    std::vector<std::uint8_t> out = {'B', 'M'};
    // The order of these calls is the file layout: 14 bytes of file header, then 40 of info
    // header, so pixels start at byte 54. Width lands at byte 18 and height at byte 22, which the
    // tests that patch headers rely on.
    putLe(out, 54 + rowBytes * std::uint32_t(height), 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, std::uint32_t(width), 4);
    // A positive height marks the rows as bottom-up, so the loop below must write the last row
    // first.
    putLe(out, std::uint32_t(height), 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4);
    putLe(out, rowBytes * std::uint32_t(height), 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        // Three low bytes, lowest first, give the blue, green, red order of a 24-bit bitmap.
        for (int x = 0; x < width; ++x)
            putLe(out, pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)], 3);
        for (std::uint32_t pad = std::uint32_t(width) * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

class TextureTest : public LeakCheck {
protected:
    SoftwareDevice& ours() { return *SoftwareDevice::from(device.get()); }

    // Zero width and height ask for the picture's own size, and a key of 0 leaves every texel as
    // it is. The info pointer may be null when the caller doesn't need the file's description.
    HRESULT load(const std::vector<std::uint8_t>& bytes, D3DCOLOR key, ComPtr<IDirect3DTexture8>& texture,
                 D3DXIMAGE_INFO* info = nullptr)
    {
        // The values the image list passes.
        return D3DXCreateTextureFromFileInMemoryEx(device.get(), bytes.data(), UINT(bytes.size()), 0, 0, 0, 0,
                                                   D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                                   key, info, nullptr, texture.put());
    }

    // Declared before the device, which is created on this window; members are destroyed in
    // reverse, so the device goes first.
    HeadlessPresentTarget window{{8, 8}};
    ComPtr<IDirect3DDevice8> device = createDevice(&window, windowedParameters(&window, 8, 8));
};

TEST_F(TextureTest, AColorKeyTurnsExactlyThatColorIntoTransparentBlack)
{
    // The second pixel is one step away from pure red, so a key that matched only roughly would
    // clear it too.
    const auto file = bitmapFile(3, 1, {0xFF0000u, 0xFE0000u, 0x00FF00u});
    struct Case {
        D3DCOLOR key;
        std::vector<std::uint32_t> texels;
    };
    // Pixels of a 24-bit file get alpha 0xFF before the key is compared, so 0xFFFF0000 matches the
    // red one. A matched texel loses its colour as well as its alpha.
    const Case cases[] = {
        {0xFFFF0000u, {0x00000000u, 0xFFFE0000u, 0xFF00FF00u}},
        {0xFF00FF00u, {0xFFFF0000u, 0xFFFE0000u, 0x00000000u}},
        {0x00FF0000u, {0xFFFF0000u, 0xFFFE0000u, 0xFF00FF00u}},  // the alpha counts: no texel matches
        {0, {0xFFFF0000u, 0xFFFE0000u, 0xFF00FF00u}},
    };
    for (const Case& c : cases) {
        TextureRequest request;
        request.colorKey = c.key;
        const FileTextureResult made = createTextureFromFile(ours(), file, request);
        ASSERT_TRUE(made.ok) << made.error.reason;
        EXPECT_EQ(texelsOf(made.value.texture.get()), c.texels) << "key " << std::hex << c.key;
        EXPECT_EQ(made.value.width, 3u);
        EXPECT_EQ(made.value.height, 1u);
    }
}

TEST_F(TextureTest, APictureIsStoredUnscaledFromTheFirstTexel)
{
    // Four different pixels, so a shifted column or a wrong row step shows up in the comparison.
    const auto file = bitmapFile(2, 2, {0x010203u, 0x040506u, 0x070809u, 0x0A0B0Cu});
    struct Case {
        UINT width, height;
        std::vector<std::uint32_t> texels;
    };
    const Case cases[] = {
        // Larger than the picture: the rest is transparent black, whatever the memory held.
        {3, 3, {0xFF010203u, 0xFF040506u, 0, 0xFF070809u, 0xFF0A0B0Cu, 0, 0, 0, 0}},
        // Smaller: its top-left part.
        {1, 2, {0xFF010203u, 0xFF070809u}},
        {0, 0, {0xFF010203u, 0xFF040506u, 0xFF070809u, 0xFF0A0B0Cu}},
    };
    for (const Case& c : cases) {
        // A texture made and freed first, so that fresh memory may hold old texels.
        makeTexture(device.get(), 3, 3, std::vector<std::uint32_t>(9, 0xFFFFFFFFu));
        TextureRequest request;
        request.width = c.width;
        request.height = c.height;
        const FileTextureResult made = createTextureFromFile(ours(), file, request);
        ASSERT_TRUE(made.ok) << made.error.reason;
        EXPECT_EQ(texelsOf(made.value.texture.get()), c.texels) << c.width << " x " << c.height;
    }
}

TEST_F(TextureTest, PicturesOverTheLimitOrBrokenAreRefusedWithAReason)
{
    // Headers only: the sizes are refused before any pixel is looked for.
    auto header = [](std::uint32_t width, std::uint32_t height) {
        // Only the size fields change; the rest of the file still describes a single pixel.
        auto file = bitmapFile(1, 1, {0});
        for (int i = 0; i < 4; ++i) {
            file[18 + i] = std::uint8_t(width >> (8 * i));
            file[22 + i] = std::uint8_t(height >> (8 * i));
        }
        return file;
    };
    struct Case {
        std::vector<std::uint8_t> file;
        const char* reason;
    };
    // The first width is one over the side limit. In the second case both sides are within it, but
    // 16384 x 16385 is 268451840, which is 16384 pixels too many. The third file ends right after
    // its signature and one more byte.
    const Case cases[] = {
        {header(65537, 1), "The image is 65537 x 1 pixels, larger than the limit of 65536 x 65536"},
        {header(16384, 16385), "The image is 16384 x 16385 pixels, more than the limit of 268435456 pixels"},
        {{'B', 'M', 1}, "The BMP header is truncated"},
    };
    for (const Case& c : cases) {
        const FileTextureResult refused = createTextureFromFile(ours(), c.file, {});
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error.code, D3DXERR_INVALIDDATA);
        EXPECT_EQ(refused.error.reason, c.reason);
        EXPECT_FALSE(refused.value.texture);
    }
    // A size the caller asks for is held to the texture limits too.
    TextureRequest tooWide;
    // The file itself is valid here, so the refusal comes from the requested width and carries a
    // different code than bad file contents do.
    tooWide.width = 65537;
    const FileTextureResult refused = createTextureFromFile(ours(), bitmapFile(1, 1, {0}), tooWide);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.code, D3DERR_NOTAVAILABLE);
    EXPECT_NE(refused.error.reason.find("65536"), std::string::npos) << refused.error.reason;
    EXPECT_FALSE(refused.value.texture);
}

TEST_F(TextureTest, AStripWiderThanTheOldLimitLoads)
{
    // 129 frames of 64 x 64 in one row: 8256 x 64.
    std::vector<std::uint32_t> pixels(8256 * 64);
    // The column divided by 64 is the frame number, stored as blue: column 8255 belongs to frame
    // 128, which is 0x80.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint32_t(i % 8256 / 64);
    ComPtr<IDirect3DTexture8> texture;
    ASSERT_EQ(load(bitmapFile(8256, 64, pixels), 0, texture), D3D_OK);
    const auto texels = texelsOf(texture.get());
    ASSERT_EQ(texels.size(), pixels.size());
    EXPECT_EQ(texels[8255], 0xFF000080u) << "the last frame's column";
    // Row 63, column 8192: the first column of the last frame, in the last row.
    EXPECT_EQ(texels[63 * 8256 + 64 * 128], 0xFF000080u);
}

TEST_F(TextureTest, BitmapFileBytesBecomeATextureOfTheirSize)
{
    // An odd width forces three bytes of padding per row, and two different rows reveal a flipped
    // picture. Red occurs as the first and fifth pixel, so the key has to work in both rows.
    const auto bytes = bitmapFile(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x102030, 0xFF0000, 0xFFFFFF});
    ComPtr<IDirect3DTexture8> texture;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(load(bytes, 0xFFFF0000u, texture, &info), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    const std::vector<std::uint32_t> expected = {0x00000000u, 0xFF00FF00u, 0xFF0000FFu,
                                                 0xFF102030u, 0x00000000u, 0xFFFFFFFFu};
    EXPECT_EQ(texelsOf(texture.get()), expected);
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_BMP);
}

TEST_F(TextureTest, ATextureSmallerThanItsPictureReportsTheFormatFromTheTexelsItHolds)
{
    // 2 x 64 opaque pixels into a 2 x 4 texture: the opaque check must stay inside the texture.
    const auto file = bitmapFile(2, 64, std::vector<std::uint32_t>(128, 0x336699u));
    ComPtr<IDirect3DTexture8> texture;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), file.data(), UINT(file.size()), 2, 4, 0, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                                  0, &info, nullptr, texture.put()),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Height, 4u);
    // The info describes the file's picture, 64 rows, while the level description above gives the
    // 4 rows of the texture.
    EXPECT_EQ(info.Height, 64u);
    EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
}

TEST_F(TextureTest, BrokenFileBytesFailCleanlyWithAReason)
{
    const auto good = bitmapFile(2, 2, {1, 2, 3, 4});
    // Thirty bytes reach past the width and height but stop inside the 54 bytes of headers.
    const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 30);
    auto huge = bitmapFile(1, 1, {0});
    huge[18] = 0x01;  // width 65537: over the texture limit
    huge[20] = 0x01;
    // Longer than the headers, so it can't fail for being short; it lacks the 'B', 'M' signature.
    const std::vector<std::uint8_t> garbage(64, 0xA5);
    const std::vector<std::uint8_t>* broken[] = {&truncated, &huge, &garbage};
    for (const auto* bytes : broken) {
        ComPtr<IDirect3DTexture8> texture;
        const HRESULT hr = load(*bytes, 0, texture);
        EXPECT_TRUE(FAILED(hr));
        EXPECT_FALSE(texture);
        // The form that says why fails alike, with a reason.
        const FileTextureResult watched =
            createTextureFromFileWatched(device.get(), bytes->data(), UINT(bytes->size()), 0, nullptr);
        EXPECT_FALSE(watched.ok);
        // Both forms must agree on the code for the same bytes.
        EXPECT_EQ(watched.error.code, hr);
        EXPECT_FALSE(watched.error.reason.empty());
        EXPECT_FALSE(watched.value.texture);
    }
    // Null data and a null device are errors in the call, reported as D3DERR_INVALIDCALL.
    ComPtr<IDirect3DTexture8> texture;
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device.get(), nullptr, 0, 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr,
                                                  texture.put()),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, good.data(), UINT(good.size()), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr,
                                                  nullptr, texture.put()),
              D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace vexil::d3d::testing
