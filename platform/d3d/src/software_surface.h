#pragma once

#include "pixel_buffer.h"

#include <vexil/d3d/device.h>

#include <memory>

namespace vexil::d3d {

class DeviceServices;

// A surface over a PixelBuffer. Two kinds:
// - contained: a texture level or a back buffer. It lives as long as its container and passes
//   AddRef and Release on to it, so holding the surface keeps the container alive.
// - standalone: an image surface or render target of its own; it holds its device.
class SoftwareSurface final : public IDirect3DSurface8 {
public:
    SoftwareSurface(vexil::d3d::Unknown& container, DeviceServices& device, std::shared_ptr<PixelBuffer> pixels,
                    DWORD usage, D3DPOOL pool);
    ~SoftwareSurface() override;

    static HRESULT createStandalone(DeviceServices& device, UINT width, UINT height, D3DFORMAT format, DWORD usage,
                                    D3DPOOL pool, IDirect3DSurface8** surface);

    // Our surface behind an interface pointer a caller hands us, or nullptr for anything else.
    static SoftwareSurface* from(IDirect3DSurface8* surface);

    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetDevice(IDirect3DDevice8** ppDevice) override;
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect() override;

    PixelBuffer& pixels() { return *pixels_; }
    DeviceServices& device() { return device_; }

private:
    SoftwareSurface(DeviceServices& device, std::shared_ptr<PixelBuffer> pixels, DWORD usage, D3DPOOL pool);

    vexil::d3d::Unknown* container_ = nullptr;
    DeviceServices& device_;
    bool holdsDevice_ = false;
    std::shared_ptr<PixelBuffer> pixels_;
    DWORD usage_;
    D3DPOOL pool_;
};

// Fills a surface description for a buffer.
void describe(const PixelBuffer& pixels, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool, D3DSURFACE_DESC* desc);

// Locks a buffer (whole or a rectangle inside it) for a caller.
HRESULT lockPixels(PixelBuffer& pixels, D3DLOCKED_RECT* locked, const RECT* rect);
HRESULT unlockPixels(PixelBuffer& pixels);

}  // namespace vexil::d3d
