/*
 * Puts the software implementation behind the Direct3DApi interface, so that code holding a
 * Direct3DApi reference reaches it through virtual calls. The methods keep no state and pass their
 * arguments on unchanged to the software factory, the global D3DX functions or the window system.
 * The same factory also serves the global Direct3DCreate8, so both ways in accept the same SDK
 * versions.
 */
#include <vexil/d3d/direct3d_api.h>
#include <vexil/d3d/present_target.h>

#include "software_direct3d.h"

namespace vexil::d3d {
namespace {

class SoftwareDirect3DApi final : public Direct3DApi {
public:
    IDirect3D8* Direct3DCreate8(UINT sdkVersion) override { return createSoftwareDirect3D(sdkVersion); }
    HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite) override
    {
        // The leading :: is needed here and in the methods below: without it the name would find
        // this member first, and the call would recurse without end.
        return ::D3DXCreateSprite(device, sprite);
    }
    HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                                UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                                D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                                IDirect3DTexture8** texture) override
    {
        return ::D3DXCreateTextureFromFileInMemoryEx(device, data, size, width, height, mipLevels, usage, format, pool,
                                                     filter, mipFilter, colorKey, info, palette, texture);
    }
    FileTextureResult CreateTextureFromFileWatched(IDirect3DDevice8* device, const void* data, UINT size,
                                                   D3DCOLOR colorKey, bitmap::DecodeControl* control) override
    {
        return createTextureFromFileWatched(device, data, size, colorKey, control);
    }
    HRESULT D3DXSaveSurfaceToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface,
                                   const PALETTEENTRY* palette, const RECT* rect) override
    {
        return ::D3DXSaveSurfaceToFileA(file, format, surface, palette, rect);
    }
    BOOL GetClientRect(HWND window, RECT* rect) override { return ::GetClientRect(window, rect); }
    BOOL ClientToScreen(HWND window, POINT* point) override { return ::ClientToScreen(window, point); }
};

}  // namespace

Direct3DApi& softwareDirect3D()
{
    // Built on the first call and shared by later ones. The language makes that first construction
    // happen once even when threads race, and callers must not delete the result.
    static SoftwareDirect3DApi instance;
    return instance;
}

}  // namespace vexil::d3d

IDirect3D8* Direct3DCreate8(UINT SDKVersion)
{
    // Returns nullptr for an SDK version the factory does not accept, so a caller must test the
    // result.
    return vexil::d3d::createSoftwareDirect3D(SDKVersion);
}
