/*
 * Gives a pixel buffer the Direct3D surface interface and supplies the locking and description
 * helpers that work on a bare buffer. A contained surface sends its reference counting to its
 * container, while a standalone one counts itself and holds the device. The pixels are shared, and
 * the lock flag sits in the buffer rather than in the surface, so everyone who uses the same
 * buffer sees the same lock.
 */
#include "software_surface.h"

#include "device_services.h"
#include "hand_out.h"

#include <new>

namespace vexil::d3d {

// Takes no reference on the container or the device: the container owns this surface, and a count
// on it would keep both alive for ever.
SoftwareSurface::SoftwareSurface(vexil::d3d::Unknown& container, DeviceServices& device,
                                 std::shared_ptr<PixelBuffer> pixels, DWORD usage, D3DPOOL pool)
    : container_(&container), device_(device), pixels_(std::move(pixels)), usage_(usage), pool_(pool)
{
}

SoftwareSurface::SoftwareSurface(DeviceServices& device, std::shared_ptr<PixelBuffer> pixels, DWORD usage, D3DPOOL pool)
    : device_(device), holdsDevice_(true), pixels_(std::move(pixels)), usage_(usage), pool_(pool)
{
    device_.device().AddRef();
}

SoftwareSurface::~SoftwareSurface()
{
    if (holdsDevice_) {
        // Order matters: Release may destroy the device, so it must be told first. Contained
        // surfaces skip this step and leave it to their container.
        device_.forgetSurface(this);
        device_.device().Release();
    }
}

HRESULT SoftwareSurface::createStandalone(DeviceServices& device, UINT width, UINT height, D3DFORMAT format,
                                          DWORD usage, D3DPOOL pool, IDirect3DSurface8** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Rejects formats without a known pixel size, the depth format D16 and sizes beyond the limit.
    // The size test also has to precede the casts to int below.
    if (bytesPerPixel(format) == 0 || format == D3DFMT_D16 || !sizeFits(width, height, kMaxSurfaceSize))
        return D3DERR_INVALIDCALL;
    auto pixels = PixelBuffer::create(int(width), int(height), format, kMaxSurfaceSize);
    if (!pixels.ok)
        return pixels.error;
    auto* created = new (std::nothrow) SoftwareSurface(device, std::move(pixels.value), usage, pool);
    if (!created)
        return E_OUTOFMEMORY;
    *surface = created;
    return D3D_OK;
}

SoftwareSurface* SoftwareSurface::from(IDirect3DSurface8* surface)
{
    return dynamic_cast<SoftwareSurface*>(surface);
}

ULONG SoftwareSurface::AddRef()
{
    // The count belongs to the container where there is one, so a program holding only a back
    // buffer keeps its whole swap chain alive.
    return container_ ? container_->AddRef() : IDirect3DSurface8::AddRef();
}

ULONG SoftwareSurface::Release()
{
    return container_ ? container_->Release() : IDirect3DSurface8::Release();
}

HRESULT SoftwareSurface::GetDevice(IDirect3DDevice8** ppDevice)
{
    return handOut<IDirect3DDevice8>(&device_.device(), ppDevice);
}

HRESULT SoftwareSurface::GetDesc(D3DSURFACE_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    describe(*pixels_, D3DRTYPE_SURFACE, usage_, pool_, pDesc);
    return D3D_OK;
}

HRESULT SoftwareSurface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD)
{
    return lockPixels(*pixels_, pLockedRect, pRect);
}

HRESULT SoftwareSurface::UnlockRect()
{
    return unlockPixels(*pixels_);
}

void describe(const PixelBuffer& pixels, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool, D3DSURFACE_DESC* desc)
{
    *desc = {};
    desc->Format = pixels.format();
    desc->Type = type;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->Size = UINT(pixels.byteSize());
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->Width = UINT(pixels.width());
    desc->Height = UINT(pixels.height());
}

HRESULT lockPixels(PixelBuffer& pixels, D3DLOCKED_RECT* locked, const RECT* rect)
{
    // Locks do not nest: a second one fails until unlockPixels, even for a separate rectangle.
    if (!locked || pixels.locked)
        return D3DERR_INVALIDCALL;
    RECT area{0, 0, pixels.width(), pixels.height()};
    if (rect) {
        // The right and bottom edges are exclusive, so in a buffer 64 wide right may be 64 but
        // left at most 63.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > pixels.width() || rect->bottom > pixels.height())
            return D3DERR_INVALIDCALL;
        area = *rect;
    }
    pixels.locked = true;
    // The program may write anywhere in what it locked.
    pixels.markWritten(area);
    locked->Pitch = pixels.pitch();
    // Points at the first locked pixel. With left 10, top 2 and 4 bytes per pixel, that is 40
    // bytes into row 2. The pitch remains that of the full buffer.
    locked->pBits = pixels.row(int(area.top)) + std::size_t(area.left) * std::size_t(bytesPerPixel(pixels.format()));
    return D3D_OK;
}

HRESULT unlockPixels(PixelBuffer& pixels)
{
    if (!pixels.locked)
        return D3DERR_INVALIDCALL;
    pixels.locked = false;
    return D3D_OK;
}

}  // namespace vexil::d3d
