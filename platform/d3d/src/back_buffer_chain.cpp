/*
 * Builds a swap chain's surfaces, hands them out by index and presents the first one. Creation
 * must have succeeded before a present, because the present reads the first buffer without asking
 * whether there is one.
 */
#include "back_buffer_chain.h"

#include "hand_out.h"
#include "presenter.h"

#include <new>

namespace vexil::d3d {

HRESULT BackBufferChain::create(vexil::d3d::Unknown& owner, DeviceServices& device,
                                const D3DPRESENT_PARAMETERS& parameters)
{
    const UINT count = parameters.BackBufferCount == 0 ? 1 : parameters.BackBufferCount;
    std::vector<std::unique_ptr<SoftwareSurface>> made;
    for (UINT i = 0; i < count; ++i) {
        // The buffers collect in a local list, so an early return frees those already made and
        // leaves the chain's current ones in place.
        auto pixels = PixelBuffer::create(int(parameters.BackBufferWidth), int(parameters.BackBufferHeight),
                                          parameters.BackBufferFormat, kMaxSurfaceSize);
        if (!pixels.ok)
            return pixels.error;
        std::unique_ptr<SoftwareSurface> buffer(new (std::nothrow) SoftwareSurface(
            owner, device, std::move(pixels.value), D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT));
        if (!buffer)
            return E_OUTOFMEMORY;
        made.push_back(std::move(buffer));
    }
    // Replaces any earlier buffers in one step, once all the new ones exist.
    buffers_ = std::move(made);
    return D3D_OK;
}

HRESULT BackBufferChain::getBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface)
{
    // With two buffers, indexes 0 and 1 pass and 2 is refused; after clear() every index is.
    if (type != D3DBACKBUFFER_TYPE_MONO || index >= buffers_.size())
        return D3DERR_INVALIDCALL;
    return handOut<IDirect3DSurface8>(buffers_[index].get(), surface);
}

HRESULT BackBufferChain::present(const RECT* sourceRect, const RECT* destRect, HWND window, const RGNDATA* dirtyRegion)
{
    if (sourceRect || destRect || dirtyRegion)
        return D3DERR_INVALIDCALL;
    return Presenter::desktop().present(buffers_.front()->pixels(), window);
}

}  // namespace vexil::d3d
