#include "software_swap_chain.h"

#include "presentation.h"
#include "software_device.h"

#include <new>

namespace vexil::d3d {

SoftwareSwapChain::SoftwareSwapChain(SoftwareDevice& device, HWND window) : device_(device), window_(window)
{
    device_.AddRef();
}

SoftwareSwapChain::~SoftwareSwapChain()
{
    for (auto& buffer : backBuffers_)
        device_.forgetSurface(buffer.get());
    backBuffers_.clear();
    device_.Release();
}

HRESULT SoftwareSwapChain::create(SoftwareDevice& device, HWND window, const D3DPRESENT_PARAMETERS& parameters,
                                  IDirect3DSwapChain8** swapChain)
{
    const UINT count = parameters.BackBufferCount == 0 ? 1 : parameters.BackBufferCount;
    auto* created = new (std::nothrow) SoftwareSwapChain(device, window);
    if (!created)
        return E_OUTOFMEMORY;
    for (UINT i = 0; i < count; ++i) {
        auto pixels = PixelBuffer::create(int(parameters.BackBufferWidth), int(parameters.BackBufferHeight),
                                          parameters.BackBufferFormat, kMaxSurfaceSize);
        std::unique_ptr<SoftwareSurface> buffer;
        if (pixels)
            buffer.reset(new (std::nothrow)
                             SoftwareSurface(*created, device, std::move(pixels), D3DUSAGE_RENDERTARGET,
                                             D3DPOOL_DEFAULT));
        if (!buffer) {
            created->Release();
            return E_OUTOFMEMORY;
        }
        created->backBuffers_.push_back(std::move(buffer));
    }
    *swapChain = created;
    return D3D_OK;
}

HRESULT SoftwareSwapChain::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                   const RGNDATA* pDirtyRegion)
{
    if (pSourceRect || pDestRect || pDirtyRegion)
        return D3DERR_INVALIDCALL;
    return presentTo(backBuffers_.front()->pixels(), hDestWindowOverride ? hDestWindowOverride : window_);
}

HRESULT SoftwareSwapChain::GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer)
{
    if (!ppBackBuffer || Type != D3DBACKBUFFER_TYPE_MONO || BackBuffer >= backBuffers_.size())
        return D3DERR_INVALIDCALL;
    backBuffers_[BackBuffer]->AddRef();
    *ppBackBuffer = backBuffers_[BackBuffer].get();
    return D3D_OK;
}

}  // namespace vexil::d3d
