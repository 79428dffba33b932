#pragma once

#include "pixel_buffer.h"
#include "software_surface.h"

#include <vexil/d3d/device.h>

#include <memory>

namespace vexil::d3d {

class DeviceServices;

// An A8R8G8B8 texture of one level, any size from 1 x 1 to kMaxTextureSize on each side with
// at most kMaxPixels texels.
class SoftwareTexture final : public IDirect3DTexture8 {
public:
    // Contents::uninitialised is for a caller that fills every texel before handing it out.
    static HRESULT create(DeviceServices& device, UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture, PixelBuffer::Contents contents = PixelBuffer::Contents::cleared);

    // Our texture behind an interface pointer a caller hands us, or nullptr for anything else.
    static SoftwareTexture* from(IDirect3DTexture8* texture);

    HRESULT GetDevice(IDirect3DDevice8** ppDevice) override;
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface8** ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;

    PixelBuffer& pixels() { return *pixels_; }
    DeviceServices& device() { return device_; }

private:
    SoftwareTexture(DeviceServices& device, std::shared_ptr<PixelBuffer> pixels, DWORD usage, D3DPOOL pool);
    ~SoftwareTexture() override;

    DeviceServices& device_;
    std::shared_ptr<PixelBuffer> pixels_;
    DWORD usage_;
    D3DPOOL pool_;
    std::unique_ptr<SoftwareSurface> level0_;
};

}  // namespace vexil::d3d
