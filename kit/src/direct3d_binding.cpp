/*
 * Forwards the kit's D3DX, window and texture-loading calls to the real functions through one
 * object, so that another binding can take its place. One pointer shared by the whole program
 * names the binding in use: install() sets it and current() reads it. The forwarding methods keep
 * no state and pass arguments and results through unchanged.
 */
#include <vexil/kit/direct3d_binding.h>

namespace vexil::kit {

namespace {

Direct3DBinding platformBinding;
// Holds a valid address from the start, and install() turns null back into the built-in binding,
// so current() dereferences it unchecked.
Direct3DBinding* installed = &platformBinding;

}  // namespace

HRESULT Direct3DBinding::D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite)
{
    // The leading :: is needed: without it the name would find this method again and recurse.
    return ::D3DXCreateSprite(device, sprite);
}

HRESULT Direct3DBinding::D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size,
                                                             UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                             D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                                             DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                                             PALETTEENTRY* palette, IDirect3DTexture8** texture)
{
    return ::D3DXCreateTextureFromFileInMemoryEx(device, data, size, width, height, mipLevels, usage, format, pool,
                                                 filter, mipFilter, colorKey, info, palette, texture);
}

HRESULT Direct3DBinding::CreateTextureFromFileWatched(IDirect3DDevice8* device, const void* data, UINT size,
                                                      D3DCOLOR colorKey, bitmap::DecodeControl* control,
                                                      IDirect3DTexture8** texture, UINT* width, UINT* height)
{
    return d3d::createTextureFromFileWatched(device, data, size, colorKey, control, texture, width, height);
}

HRESULT Direct3DBinding::D3DXSaveSurfaceToFileA(const char* file, D3DXIMAGE_FILEFORMAT format,
                                                IDirect3DSurface8* surface, const PALETTEENTRY* palette,
                                                const RECT* rect)
{
    return ::D3DXSaveSurfaceToFileA(file, format, surface, palette, rect);
}

BOOL Direct3DBinding::GetClientRect(HWND window, RECT* rect)
{
    return ::GetClientRect(window, rect);
}

BOOL Direct3DBinding::ClientToScreen(HWND window, POINT* point)
{
    return ::ClientToScreen(window, point);
}

Direct3DBinding& Direct3DBinding::current()
{
    return *installed;
}

// Returns null when the built-in binding was in use, so passing the result to a later install()
// restores the earlier state. The binding is not owned and must outlive its use here.
Direct3DBinding* Direct3DBinding::install(Direct3DBinding* binding)
{
    Direct3DBinding* previous = installed;
    installed = binding ? binding : &platformBinding;
    return previous == &platformBinding ? nullptr : previous;
}

}  // namespace vexil::kit
