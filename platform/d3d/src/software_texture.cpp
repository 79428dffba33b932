/*
 * Implements a texture with a single level whose texels sit in one PixelBuffer, shared by the
 * texture and its level 0 surface. The create call checks the request, then builds the buffer, the
 * texture and the surface in that order, and hands out the texture only once all three exist.
 * Later calls accept level 0 alone and work on the shared buffer or the surface.
 */
#include "software_texture.h"

#include "device_services.h"
#include "hand_out.h"

#include <new>

namespace vexil::d3d {

SoftwareTexture::SoftwareTexture(DeviceServices& device, std::shared_ptr<PixelBuffer> pixels, DWORD usage, D3DPOOL pool)
    : device_(device), pixels_(std::move(pixels)), usage_(usage), pool_(pool)
{
    // Paired with the Release in the destructor, so the device outlives the texture.
    device_.device().AddRef();
}

SoftwareTexture::~SoftwareTexture()
{
    // The surface was built with a reference to the device, so it must go before the Release
    // below, which may end the device; left to member destruction, it would go after.
    level0_.reset();
    device_.device().Release();
}

HRESULT SoftwareTexture::create(DeviceServices& device, UINT width, UINT height, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DTexture8** texture, PixelBuffer::Contents contents)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Checked on the unsigned sizes, before the casts to int below.
    if (format != D3DFMT_A8R8G8B8 || !sizeFits(width, height, kMaxTextureSize))
        return D3DERR_INVALIDCALL;
    auto made = PixelBuffer::create(int(width), int(height), format, kMaxTextureSize, contents);
    if (!made.ok)
        return made.error;
    std::shared_ptr<PixelBuffer> pixels = std::move(made.value);
    auto* created = new (std::nothrow) SoftwareTexture(device, pixels, usage, pool);
    if (!created)
        return E_OUTOFMEMORY;
    created->level0_.reset(new (std::nothrow) SoftwareSurface(*created, device, std::move(pixels), usage, pool));
    if (!created->level0_) {
        // Dropping the creation reference runs the destructor, which also gives back the device
        // reference.
        created->Release();
        return E_OUTOFMEMORY;
    }
    *texture = created;
    return D3D_OK;
}

SoftwareTexture* SoftwareTexture::from(IDirect3DTexture8* texture)
{
    return dynamic_cast<SoftwareTexture*>(texture);
}

HRESULT SoftwareTexture::GetDevice(IDirect3DDevice8** ppDevice)
{
    return handOut<IDirect3DDevice8>(&device_.device(), ppDevice);
}

DWORD SoftwareTexture::GetLevelCount()
{
    return 1;
}

HRESULT SoftwareTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    if (Level != 0 || !pDesc)
        return D3DERR_INVALIDCALL;
    describe(*pixels_, D3DRTYPE_SURFACE, usage_, pool_, pDesc);
    return D3D_OK;
}

HRESULT SoftwareTexture::GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel)
{
    if (Level != 0 || !ppSurfaceLevel)
        return D3DERR_INVALIDCALL;
    // The caller gets its own reference and must release it.
    level0_->AddRef();
    *ppSurfaceLevel = level0_.get();
    return D3D_OK;
}

HRESULT SoftwareTexture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD)
{
    if (Level != 0)
        return D3DERR_INVALIDCALL;
    return lockPixels(*pixels_, pLockedRect, pRect);
}

HRESULT SoftwareTexture::UnlockRect(UINT Level)
{
    if (Level != 0)
        return D3DERR_INVALIDCALL;
    return unlockPixels(*pixels_);
}

}  // namespace vexil::d3d
