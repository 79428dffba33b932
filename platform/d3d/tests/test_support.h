#pragma once

// Helpers shared by the device tests: a headless window, a device on it, textures from pixels
// and reading pixels back.

#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/present_target.h>
#include <vexil/d3d/unknown.h>
#include <vexil/testing/headless_present_target.h>

#include "device_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace vexil::d3d::testing {

using HeadlessPresentTarget = ::vexil::testing::HeadlessPresentTarget;

inline D3DPRESENT_PARAMETERS windowedParameters(HWND window, UINT width, UINT height,
                                                D3DFORMAT format = D3DFMT_X8R8G8B8)
{
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = format;
    parameters.Windowed = TRUE;
    parameters.hDeviceWindow = window;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    return parameters;
}

inline ComPtr<IDirect3DDevice8> createDevice(HWND window, D3DPRESENT_PARAMETERS parameters)
{
    ComPtr<IDirect3DDevice8> device;
    const HRESULT hr = createSoftwareDevice(nullptr, 0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                            &parameters, device.put());
    EXPECT_EQ(hr, D3D_OK);
    return device;
}

inline ComPtr<IDirect3DTexture8> makeTexture(IDirect3DDevice8* device, int width, int height,
                                             const std::vector<std::uint32_t>& texels)
{
    ComPtr<IDirect3DTexture8> texture;
    EXPECT_EQ(device->CreateTexture(UINT(width), UINT(height), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put()),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                    texels.data() + std::size_t(y) * std::size_t(width), std::size_t(width) * 4);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
}

// The handle of a window that was closed: the window object is gone, its handle is only a
// number. Its memory stays reserved so that no later window takes the same address.
inline HWND closedWindowHandle()
{
    alignas(HeadlessPresentTarget) static unsigned char storage[sizeof(HeadlessPresentTarget)];
    auto* window = new (storage) HeadlessPresentTarget(ClientSize{1, 1});
    window->~HeadlessPresentTarget();
    return window;
}

// A 32-bit surface's pixels, rows top-down.
inline std::vector<std::uint32_t> readPixels(IDirect3DSurface8* surface)
{
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<std::uint32_t> pixels(std::size_t(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(pixels.data() + std::size_t(y) * desc.Width,
                    static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, std::size_t(desc.Width) * 4);
    EXPECT_EQ(surface->UnlockRect(), D3D_OK);
    return pixels;
}

// Every counted object created during a test is gone at its end, fixture members included
// (they are destroyed before this base).
class LeakCheck : public ::testing::Test {
protected:
    ~LeakCheck() override { EXPECT_EQ(Unknown::liveObjects(), liveAtStart_) << "counted objects left alive"; }

private:
    long liveAtStart_ = Unknown::liveObjects();
};

}  // namespace vexil::d3d::testing
