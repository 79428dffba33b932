/*
 * Joins two faces of one device: the Direct3D interface that programs call, and the DeviceServices
 * interface through which surfaces, sprites and swap chains reach it. A sprite reads the current
 * target, blend states and stage 0 filters from here at each draw, so it keeps no copy of the
 * target. Standalone surfaces and swap chains hold a counted reference to the device, while the
 * device points back at its target without counting. That breaks the reference cycle, but a dying
 * surface must be reported through forgetSurface.
 */
#pragma once

#include "back_buffer_chain.h"
#include "device_services.h"
#include "pixel_buffer.h"
#include "software_surface.h"

#include <vexil/d3d/device.h>

#include <array>
#include <memory>

namespace vexil::d3d {

// The software device of adapter 0. It renders into its own back buffers or into the back buffer
// of an additional swap chain; presenting hands a frame to a window (a PresentTarget).
class SoftwareDevice final : public IDirect3DDevice8, public DeviceServices {
public:
    static HRESULT create(IDirect3D8* direct3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                          D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device);

    static SoftwareDevice* from(IDirect3DDevice8* device);

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D8** ppD3D8) override;
    HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                      IDirect3DSwapChain8** pSwapChain) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override;
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture8** ppTexture) override;
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                               BOOL Lockable, IDirect3DSurface8** ppSurface) override;
    HRESULT CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override;
    HRESULT GetFrontBuffer(IDirect3DSurface8* pDestSurface) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;

    IDirect3DDevice8& device() override { return *this; }
    // Dereferences renderTarget_ without a test, so a target must be set before anything draws.
    // The reference is good only while that surface lives, so fetch it again for each draw.
    PixelBuffer& renderTarget() override { return renderTarget_->pixels(); }
    // Indexes the array directly: state must be below 256, the size of renderStates_.
    DWORD renderState(D3DRENDERSTATETYPE state) const override { return renderStates_[state]; }
    // Answers for stage 0 only, the stage whose filters the sprite sets and reads. The type must
    // be below 32, the length of a stage's row.
    DWORD stageState(D3DTEXTURESTAGESTATETYPE type) const override { return stageStates_[0][type]; }
    // Called while a surface is being destroyed, or just before its swap chain destroys it, so the
    // pointer must be used for comparison and not kept.
    void forgetSurface(SoftwareSurface* surface) override;
    bool windowed() const { return windowed_; }

private:
    SoftwareDevice(IDirect3D8* direct3d, UINT adapter, HWND focusWindow);
    ~SoftwareDevice() override;

    IDirect3D8* direct3d_;
    UINT adapter_;
    HWND focusWindow_;
    D3DPRESENT_PARAMETERS parameters_{};
    bool windowed_ = true;
    D3DDISPLAYMODE fullScreenMode_{};
    BackBufferChain backBuffers_;
    std::unique_ptr<SoftwareSurface> autoDepthStencil_;
    // Not counted: a counted reference would keep a swap chain, and through it this device, alive.
    SoftwareSurface* renderTarget_ = nullptr;
    SoftwareSurface* depthStencil_ = nullptr;
    std::array<DWORD, 256> renderStates_{};
    static constexpr DWORD kStages = 8;
    // Indexed by stage first, then by state type.
    std::array<std::array<DWORD, 32>, kStages> stageStates_{};
    bool inScene_ = false;
};

}  // namespace vexil::d3d
