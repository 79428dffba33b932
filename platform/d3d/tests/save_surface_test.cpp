// Saving a rectangle of a surface as a Windows bitmap.

#include "test_support.h"

#include "d3dx_save_surface.h"

#include <vexil/testing/temp_dir.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vexil::d3d::testing {
namespace {

namespace fs = std::filesystem;

// Saves parts of Direct3D surfaces as bitmap files in a temporary folder and checks the result
// byte by byte. Tests fill a surface by lock or clear, save a rectangle of it, then read the file
// back and compare header fields and pixel rows. The failure test instead checks the error
// returned and that the folder holds nothing unexpected afterwards, with existing content intact.
std::vector<std::uint8_t> fileBytes(const fs::path& path)
{
    // Binary mode keeps line-end translation from altering the bytes. A file that cannot be opened
    // gives an empty vector, which the callers' size checks then catch.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes, lowest first, so at + 3 must be inside the vector. Bytes 0x36, 0, 0, 0 give
// 54. Widening before the shift keeps a high top byte out of the sign bit of an int.
std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

class SaveSurfaceTest : public LeakCheck {
protected:
    // Files in the folder other than the ones named.
    std::vector<fs::path> strayFiles(const std::vector<std::string>& expected)
    {
        // Compares names in the folder itself and does not descend, so the contents of a subfolder
        // need their own check.
        std::vector<fs::path> stray;
        for (const auto& entry : fs::directory_iterator(folder))
            if (std::find(expected.begin(), expected.end(), entry.path().filename().string()) == expected.end())
                stray.push_back(entry.path());
        return stray;
    }

    ::vexil::testing::TempDir temp;
    // Refers into temp and so must be declared after it. In the same way the device takes the
    // window's address when it is created and is released before the window goes.
    const fs::path& folder = temp.path();
    HeadlessPresentTarget window{{8, 8}};
    ComPtr<IDirect3DDevice8> device = createDevice(&window, windowedParameters(&window, 8, 8));
};

TEST_F(SaveSurfaceTest, WritesTheRectangleAsABottomUp24BitBitmap)
{
    ComPtr<IDirect3DSurface8> surface;
    ASSERT_EQ(device->CreateImageSurface(4, 3, D3DFMT_A8R8G8B8, surface.put()), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // Red holds the column, green the row and blue a constant, so a swapped axis or channel shows
    // up in the file. Alpha 0x80 must not appear there at all. Pitch counts bytes, hence the cast
    // before the row step.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                0x80000000u | std::uint32_t(x) << 16 | std::uint32_t(y) << 8 | 0x55u;
    surface->UnlockRect();

    const fs::path file = folder / "shot.bmp";
    // Right and bottom are exclusive: columns 1 to 3 and rows 1 to 2.
    const RECT rect{1, 1, 4, 3};  // 3 x 2
    ASSERT_EQ(D3DXSaveSurfaceToFileA(file.c_str(), D3DXIFF_BMP, surface.get(), nullptr, &rect), D3D_OK);
    const auto bytes = fileBytes(file);
    const std::size_t rowBytes = 12;  // 9 bytes padded to 4
    // Headers of 54 bytes and two padded rows of 12 make 78.
    ASSERT_EQ(bytes.size(), 54 + 2 * rowBytes);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(le32(bytes, 2), bytes.size());
    EXPECT_EQ(le32(bytes, 10), 54u);
    EXPECT_EQ(le32(bytes, 14), 40u);
    EXPECT_EQ(le32(bytes, 18), 3u);
    // The positive height is what marks the rows as stored bottom-up.
    EXPECT_EQ(le32(bytes, 22), 2u);
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(le32(bytes, 30), 0u);
    // The first row stored is the rectangle's bottom row (surface row 2), blue, green, red.
    const std::uint8_t expectedRows[2][12] = {
        {0x55, 2, 1, 0x55, 2, 2, 0x55, 2, 3, 0, 0, 0},
        {0x55, 1, 1, 0x55, 1, 2, 0x55, 1, 3, 0, 0, 0},
    };
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(bytes[54 + std::size_t(row) * rowBytes + std::size_t(i)], expectedRows[row][i])
                << row << ", " << i;
    EXPECT_TRUE(strayFiles({"shot.bmp"}).empty());
}

TEST_F(SaveSurfaceTest, SixteenBitSurfacesAreWidenedAndRectanglesClipped)
{
    ComPtr<IDirect3DSurface8> surface;
    ASSERT_EQ(device->CreateRenderTarget(2, 1, D3DFMT_R5G6B5, D3DMULTISAMPLE_NONE, TRUE, surface.put()), D3D_OK);
    ASSERT_EQ(device->SetRenderTarget(surface.get(), nullptr), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF00FFu, 1.0f, 0), D3D_OK);
    const fs::path file = folder / "wide.bmp";
    const RECT reachingOut{-5, -5, 50, 50};
    ASSERT_EQ(D3DXSaveSurfaceToFileA(file.c_str(), D3DXIFF_BMP, surface.get(), nullptr, &reachingOut), D3D_OK);
    const auto bytes = fileBytes(file);
    // Clipping leaves the 2 x 1 surface. Its row is 6 bytes padded to 8, so the file has 62.
    ASSERT_EQ(bytes.size(), 54u + 8u);
    EXPECT_EQ(le32(bytes, 18), 2u);
    EXPECT_EQ(le32(bytes, 22), 1u);
    // Red and blue at 31 of 31 must widen to the full 255, not 248. The last two bytes are
    // padding.
    const std::uint8_t expected[] = {0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), bytes.begin() + 54));
}

TEST_F(SaveSurfaceTest, FailuresSayWhyAndLeaveTheFolderAsItWas)
{
    ComPtr<IDirect3DSurface8> surface;
    ASSERT_EQ(device->CreateImageSurface(4, 4, D3DFMT_X8R8G8B8, surface.put()), D3D_OK);

    // A folder stands where the file should go.
    fs::create_directory(folder / "taken.bmp");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // save. It also makes the folder non-empty, so that replacing or removing it would lose
    // something the checks below can see.
    std::ofstream(folder / "taken.bmp" / "inside.txt") << "keep";
    EXPECT_TRUE(
        FAILED(D3DXSaveSurfaceToFileA((folder / "taken.bmp").c_str(), D3DXIFF_BMP, surface.get(), nullptr, nullptr)));
    // The same failure through the function that also returns a reason, which must name the path
    // concerned.
    const auto taken = saveSurfaceToFile((folder / "taken.bmp").c_str(), D3DXIFF_BMP, surface.get(), nullptr);
    EXPECT_FALSE(taken.ok);
    EXPECT_TRUE(FAILED(taken.error.code));
    EXPECT_NE(taken.error.reason.find("taken.bmp"), std::string::npos) << taken.error.reason;
    EXPECT_TRUE(fs::is_directory(folder / "taken.bmp"));
    EXPECT_TRUE(fs::exists(folder / "taken.bmp" / "inside.txt"));

    // The parent folder does not exist.
    const fs::path missing = folder / "no such folder" / "shot.bmp";
    EXPECT_TRUE(FAILED(D3DXSaveSurfaceToFileA(missing.c_str(), D3DXIFF_BMP, surface.get(), nullptr, nullptr)));
    const auto noFolder = saveSurfaceToFile(missing.c_str(), D3DXIFF_BMP, surface.get(), nullptr);
    EXPECT_FALSE(noFolder.ok);
    EXPECT_NE(noFolder.error.reason.find("no such folder"), std::string::npos) << noFolder.error.reason;

    // Nothing on the surface, another file format, no file name.
    const RECT off{10, 10, 20, 20};
    EXPECT_EQ(D3DXSaveSurfaceToFileA((folder / "off.bmp").c_str(), D3DXIFF_BMP, surface.get(), nullptr, &off),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA((folder / "shot.png").c_str(), D3DXIFF_PNG, surface.get(), nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(nullptr, D3DXIFF_BMP, surface.get(), nullptr, nullptr), D3DERR_INVALIDCALL);
    // One look at the folder covers the failures so far: no half-written target and no temporary
    // file may remain beside the folder made above.
    EXPECT_EQ(strayFiles({"taken.bmp"}), std::vector<fs::path>{});

    // An existing file is replaced only by a complete new one.
    const fs::path file = folder / "old.bmp";
    std::ofstream(file) << "old contents";
    // The unsupported format is refused before the old file is touched, so its 12 bytes are still
    // there.
    EXPECT_EQ(D3DXSaveSurfaceToFileA(file.c_str(), D3DXIFF_PNG, surface.get(), nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(fileBytes(file).size(), std::string("old contents").size());
    ASSERT_EQ(D3DXSaveSurfaceToFileA(file.c_str(), D3DXIFF_BMP, surface.get(), nullptr, nullptr), D3D_OK);
    // Without a rectangle the whole surface is saved: 4 rows of 4 * 3 = 12 bytes, which need no
    // padding, after 54 bytes of headers.
    EXPECT_EQ(fileBytes(file).size(), 54u + 4u * 12u);
}

}  // namespace
}  // namespace vexil::d3d::testing
