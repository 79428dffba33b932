#pragma once

// What the kit and AdapterSheet call of Direct3D, D3DX and the window system, as one interface
// that is handed to each component where it is made. The software implementation is the default;
// tests hand in a recording fake, and a build that runs on the system's own Direct3D hands in
// one that forwards to the library it opened.

#include <vexil/d3d/d3d8.h>
#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/d3dx_result.h>
#include <vexil/d3d/device.h>

namespace vexil::d3d {

class Direct3DApi {
public:
    Direct3DApi() = default;
    Direct3DApi(const Direct3DApi&) = delete;
    Direct3DApi& operator=(const Direct3DApi&) = delete;
    virtual ~Direct3DApi() = default;

    // Each does what the call of the same name does.
    virtual IDirect3D8* Direct3DCreate8(UINT sdkVersion) = 0;
    virtual HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite) = 0;
    virtual HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size,
                                                        UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                        D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                        D3DCOLOR colorKey, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                                        IDirect3DTexture8** texture) = 0;
    // createTextureFromFileWatched (d3dx_result.h): the image list's texture, decoded on a worker
    // thread, or why it cannot be made.
    virtual FileTextureResult CreateTextureFromFileWatched(IDirect3DDevice8* device, const void* data, UINT size,
                                                           D3DCOLOR colorKey, bitmap::DecodeControl* control) = 0;
    virtual HRESULT D3DXSaveSurfaceToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface,
                                           const PALETTEENTRY* palette, const RECT* rect) = 0;
    virtual BOOL GetClientRect(HWND window, RECT* rect) = 0;
    virtual BOOL ClientToScreen(HWND window, POINT* point) = 0;
};

// The software device, its D3DX calls and its windows (PresentTarget). One for the process.
Direct3DApi& softwareDirect3D();

}  // namespace vexil::d3d
