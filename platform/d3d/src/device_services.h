#pragma once

#include <vexil/d3d/device.h>

namespace vexil::d3d {

class PixelBuffer;
class SoftwareSurface;

// What a device's own resources (surfaces, textures, swap chains, the sprite) need of the device
// that made them. They hold it through this and know nothing else of the device.
class DeviceServices {
public:
    // The software device behind a device interface; nullptr for any other device.
    static DeviceServices* from(IDirect3DDevice8* device);

    // The device itself: its reference count, its states, what GetDevice hands out.
    virtual IDirect3DDevice8& device() = 0;
    // Where drawing goes now.
    virtual PixelBuffer& renderTarget() = 0;
    virtual DWORD renderState(D3DRENDERSTATETYPE state) const = 0;
    virtual DWORD stageState(D3DTEXTURESTAGESTATETYPE type) const = 0;
    // Called by a surface that goes away, so that the device no longer draws into it.
    virtual void forgetSurface(SoftwareSurface* surface) = 0;

protected:
    ~DeviceServices() = default;
};

}  // namespace vexil::d3d
