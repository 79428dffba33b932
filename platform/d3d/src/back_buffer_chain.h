#pragma once

#include "software_surface.h"

#include <vexil/d3d/device.h>

#include <memory>
#include <vector>

namespace vexil::d3d {

class DeviceServices;

// The back buffers of a swap chain: the device's own or an additional one. The buffers are
// contained surfaces, so their references count on the chain's owner.
class BackBufferChain {
public:
    // Makes the buffers the parameters ask for (one for a count of 0), all or none.
    // E_OUTOFMEMORY when one of them cannot be made.
    HRESULT create(vexil::d3d::Unknown& owner, DeviceServices& device, const D3DPRESENT_PARAMETERS& parameters);
    void clear() { buffers_.clear(); }

    HRESULT getBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface);
    // Hands the first buffer to the window; the rectangles and the region are not supported.
    HRESULT present(const RECT* sourceRect, const RECT* destRect, HWND window, const RGNDATA* dirtyRegion);

    SoftwareSurface* front() { return buffers_.empty() ? nullptr : buffers_.front().get(); }
    const std::vector<std::unique_ptr<SoftwareSurface>>& buffers() const { return buffers_; }

private:
    std::vector<std::unique_ptr<SoftwareSurface>> buffers_;
};

}  // namespace vexil::d3d
