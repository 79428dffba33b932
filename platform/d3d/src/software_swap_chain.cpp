/*
 * Owns a set of back buffers and presents them to a window, leaving the buffer work to the chain
 * it holds. It keeps the device alive, and its back buffers in turn pass their reference counts to
 * it.
 */
#include "software_swap_chain.h"

#include "device_services.h"

#include <new>

namespace vexil::d3d {

SoftwareSwapChain::SoftwareSwapChain(DeviceServices& device, HWND window) : device_(device), window_(window)
{
    device_.device().AddRef();
}

SoftwareSwapChain::~SoftwareSwapChain()
{
    // The device may still have one of these buffers as its target, uncounted, so each is reported
    // before it is destroyed.
    for (const auto& buffer : backBuffers_.buffers())
        device_.forgetSurface(buffer.get());
    // Cleared by hand because members are destroyed only after this body, when the device may
    // already be gone.
    backBuffers_.clear();
    device_.device().Release();
}

HRESULT SoftwareSwapChain::create(DeviceServices& device, HWND window, const D3DPRESENT_PARAMETERS& parameters,
                                  IDirect3DSwapChain8** swapChain)
{
    auto* created = new (std::nothrow) SoftwareSwapChain(device, window);
    if (!created)
        return E_OUTOFMEMORY;
    if (HRESULT hr = created->backBuffers_.create(*created, device, parameters); FAILED(hr)) {
        // Drops the only reference, so the destructor runs and gives the device reference back.
        created->Release();
        return hr;
    }
    *swapChain = created;
    return D3D_OK;
}

HRESULT SoftwareSwapChain::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                   const RGNDATA* pDirtyRegion)
{
    return backBuffers_.present(pSourceRect, pDestRect, hDestWindowOverride ? hDestWindowOverride : window_,
                                pDirtyRegion);
}

HRESULT SoftwareSwapChain::GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer)
{
    return backBuffers_.getBackBuffer(BackBuffer, Type, ppBackBuffer);
}

}  // namespace vexil::d3d
