/*
 * Declares a swap chain that callers hold as an IDirect3DSwapChain8; the static create is the only
 * way to get one, because the constructor is private.
 */
#pragma once

#include "back_buffer_chain.h"

#include <vexil/d3d/device.h>

namespace vexil::d3d {

class DeviceServices;

// An additional (windowed) swap chain: its own back buffers, presented into its window.
class SoftwareSwapChain final : public IDirect3DSwapChain8 {
public:
    static HRESULT create(DeviceServices& device, HWND window, const D3DPRESENT_PARAMETERS& parameters,
                          IDirect3DSwapChain8** swapChain);

    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override;

private:
    SoftwareSwapChain(DeviceServices& device, HWND window);
    // Private, so outside code can neither delete a chain nor put one on the stack; holders let go
    // through Release.
    ~SoftwareSwapChain() override;

    DeviceServices& device_;
    HWND window_;
    BackBufferChain backBuffers_;
};

}  // namespace vexil::d3d
