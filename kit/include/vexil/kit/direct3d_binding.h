#pragma once

// The kit's D3DX and window calls in one place. The kit calls them only through the binding that
// is installed, so that tests can put failing or recording ones in their place. The Direct3D
// object itself comes from Direct3DCreate8, whose factory tests replace (vexil/d3d/factory.h).

#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/device.h>
#include <vexil/d3d/present_target.h>

namespace vexil::kit {

class Direct3DBinding {
public:
    virtual ~Direct3DBinding() = default;

    // Each forwards to the platform call of the same name.
    virtual HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite);
    virtual HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size,
                                                        UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                        D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                        D3DCOLOR colorKey, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                                        IDirect3DTexture8** texture);
    // vexil::d3d::createTextureFromFileWatched: the same texture as the call above makes for the
    // image list, decoded on a worker thread that `control` watches.
    virtual HRESULT CreateTextureFromFileWatched(IDirect3DDevice8* device, const void* data, UINT size,
                                                 D3DCOLOR colorKey, bitmap::DecodeControl* control,
                                                 IDirect3DTexture8** texture, UINT* width, UINT* height);
    virtual HRESULT D3DXSaveSurfaceToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface,
                                           const PALETTEENTRY* palette, const RECT* rect);
    virtual BOOL GetClientRect(HWND window, RECT* rect);
    virtual BOOL ClientToScreen(HWND window, POINT* point);

    // The binding in use: the platform's unless another was installed.
    static Direct3DBinding& current();
    // Installs `binding` (not owned; nullptr puts the platform's back) and returns the one before.
    static Direct3DBinding* install(Direct3DBinding* binding);
};

}  // namespace vexil::kit
