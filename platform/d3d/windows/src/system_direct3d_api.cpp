// The system's Direct3D behind the Direct3DApi interface that AdapterSheet's driver is handed.

#include <vexil/d3d/system_direct3d.h>

namespace vexil::d3d {
namespace {

// Holds no state of its own, so one instance can serve every caller.
class SystemDirect3DApi final : public Direct3DApi {
public:
    // The entry point is looked up once, on the first call; a failed lookup is remembered too, so
    // later calls keep returning nullptr until the process ends.
    IDirect3D8* Direct3DCreate8(UINT sdkVersion) override { return createSystemDirect3D(sdkVersion); }

    // Only AdapterSheet runs on the system's Direct3D, and it draws nothing.
    HRESULT D3DXCreateSprite(IDirect3DDevice8*, ID3DXSprite** sprite) override
    {
        *sprite = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    // `texture` is written unconditionally and must not be null; the caller finds nullptr there
    // beside the error code.
    HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8*, const void*, UINT, UINT, UINT, UINT, DWORD,
                                                D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO*,
                                                PALETTEENTRY*, IDirect3DTexture8** texture) override
    {
        *texture = nullptr;
        return D3DERR_NOTAVAILABLE;
    }
    // The failure travels inside the result, and the decode control is never touched.
    FileTextureResult CreateTextureFromFileWatched(IDirect3DDevice8*, const void*, UINT, D3DCOLOR,
                                                   bitmap::DecodeControl*) override
    {
        return FileTextureResult::failure({D3DERR_NOTAVAILABLE, {}});
    }
    HRESULT D3DXSaveSurfaceToFileA(const char*, D3DXIMAGE_FILEFORMAT, IDirect3DSurface8*, const PALETTEENTRY*,
                                   const RECT*) override
    {
        return D3DERR_NOTAVAILABLE;
    }
    // The leading `::` is needed: without it the name would find this member and call itself
    // without end.
    BOOL GetClientRect(HWND window, RECT* rect) override { return ::GetClientRect(window, rect); }
    BOOL ClientToScreen(HWND window, POINT* point) override { return ::ClientToScreen(window, point); }
};

}  // namespace

Direct3DApi& systemDirect3D()
{
    // Built on the first call, once even when threads race for it.
    static SystemDirect3DApi instance;
    return instance;
}

}  // namespace vexil::d3d
