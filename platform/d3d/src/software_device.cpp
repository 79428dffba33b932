/*
 * Runs a Direct3D 8 device whose back buffers and depth buffer are pixel buffers in memory, with
 * no graphics hardware behind them. create() checks the request, fills in missing parameters,
 * builds the buffers and only then hands the device out. Render and stage states are plain tables
 * that the Set calls write and the Get calls read back. The current target and depth buffer are
 * pointers without a reference, so forgetSurface() has to be told when a surface goes away.
 * Methods that change state or pixels finish their checks first, so a refused call leaves the
 * device as it was.
 */
#include "software_device.h"

#include "device_entry.h"
#include "hand_out.h"
#include "presenter.h"
#include "raster/fill.h"
#include "software_caps.h"
#include "software_swap_chain.h"
#include "software_texture.h"

#include <vexil/d3d/present_target.h>

#include <algorithm>
#include <new>

namespace vexil::d3d {

namespace {

// The limit is tested after a count of 0 has become 1, so the counts that pass are 1 to 3.
constexpr UINT kMaxBackBuffers = 3;

// Fills in what the parameters leave to the device: the window's size for a windowed size of 0,
// the desktop's format for D3DFMT_UNKNOWN, one back buffer for a count of 0.
HRESULT resolveParameters(const D3DPRESENT_PARAMETERS& given, HWND window, D3DPRESENT_PARAMETERS& resolved)
{
    resolved = given;
    // Only a windowed device takes its size and format from its surroundings. Full-screen values
    // go to the checks below as given.
    if (given.Windowed) {
        if (resolved.BackBufferWidth == 0 || resolved.BackBufferHeight == 0) {
            // The window matters only when a side is missing: a caller that names both sides gets
            // past this step even with a null window.
            if (!PresentTarget::isLive(window))
                return D3DERR_INVALIDCALL;
            const ClientSize client = window->clientSize();
            // Each side is filled in by itself: 640 x 0 in a window with an 800 x 600 client area
            // becomes 640 x 600. The lower bound of 1 keeps a window with an empty client area
            // usable, and keeps a negative size from turning into a huge unsigned one.
            if (resolved.BackBufferWidth == 0)
                resolved.BackBufferWidth = UINT(std::max(1, client.width));
            if (resolved.BackBufferHeight == 0)
                resolved.BackBufferHeight = UINT(std::max(1, client.height));
        }
        if (resolved.BackBufferFormat == D3DFMT_UNKNOWN) {
            D3DDISPLAYMODE desktop{};
            if (FAILED(desktopDisplayMode(&desktop)))
                return D3DERR_NOTAVAILABLE;
            resolved.BackBufferFormat = desktop.Format;
        }
    }
    // This has to come before the limit test, which a count of 0 would pass.
    if (resolved.BackBufferCount == 0)
        resolved.BackBufferCount = 1;
    if (resolved.BackBufferCount > kMaxBackBuffers || !isRenderTargetFormat(resolved.BackBufferFormat) ||
        !sizeFits(resolved.BackBufferWidth, resolved.BackBufferHeight, kMaxSurfaceSize))
        return D3DERR_INVALIDCALL;
    // No multisampling. Presents never wait for a retrace: in full-screen mode the interval is
    // IMMEDIATE or DEFAULT (which the device does immediately); a windowed device takes DEFAULT only.
    if (resolved.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    const UINT interval = resolved.FullScreen_PresentationInterval;
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && (resolved.Windowed || interval != D3DPRESENT_INTERVAL_IMMEDIATE))
        return D3DERR_INVALIDCALL;
    // The depth format is looked at only when a depth buffer is asked for. D16 is the one format
    // create() makes.
    if (resolved.EnableAutoDepthStencil && resolved.AutoDepthStencilFormat != D3DFMT_D16)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

}  // namespace

// Sets up the reference to the Direct3D object and the starting states only. Parameters, buffers
// and the full-screen mode are filled in by create(), so an object straight from here has no
// render target yet.
SoftwareDevice::SoftwareDevice(IDirect3D8* direct3d, UINT adapter, HWND focusWindow)
    : direct3d_(direct3d), adapter_(adapter), focusWindow_(focusWindow)
{
    if (direct3d_)
        direct3d_->AddRef();
    renderStates_[D3DRS_ZENABLE] = FALSE;
    renderStates_[D3DRS_ZWRITEENABLE] = TRUE;
    // With these factors blending gives source * 1 + target * 0, the source itself, so a caller
    // that turns blending on without choosing factors still gets a plain overwrite.
    renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    renderStates_[D3DRS_ALPHABLENDENABLE] = FALSE;
    renderStates_[D3DRS_LIGHTING] = TRUE;
    for (auto& stage : stageStates_) {
        stage[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        stage[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        stage[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    }
}

SoftwareDevice::~SoftwareDevice()
{
    // Neither pointer holds a reference, so both are dropped before their owners free the
    // surfaces. A forgetSurface() call during that teardown then finds no match and does not reach
    // for backBuffers_.front().
    renderTarget_ = nullptr;
    depthStencil_ = nullptr;
    backBuffers_.clear();
    autoDepthStencil_.reset();
    // Undoes the switch made at the end of create(). The window can be gone before the device is,
    // so it is tested before it is used.
    if (!windowed_ && PresentTarget::isLive(focusWindow_))
        focusWindow_->setFullScreen(false);
    if (direct3d_)
        direct3d_->Release();
}

HRESULT SoftwareDevice::create(IDirect3D8* direct3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                               DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    // One adapter with one device type; a pure device (no state kept for Get calls) is not offered.
    if (adapter != 0 || type != D3DDEVTYPE_HAL || (behaviorFlags & D3DCREATE_PUREDEVICE))
        return D3DERR_INVALIDCALL;
    // There is no transform and lighting hardware: software or mixed vertex processing only.
    const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    // The comparison covers the whole mask, so exactly one of the two accepted bits must be set:
    // none, the hardware bit, or two bits together are refused.
    if (!parameters ||
        (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_MIXED_VERTEXPROCESSING))
        return D3DERR_INVALIDCALL;
    // A null focus window passes here and is enough for a windowed device. One that is given must
    // be live.
    if (focusWindow && !PresentTarget::isLive(focusWindow))
        return D3DERR_INVALIDCALL;
    HWND window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    // Full screen needs the focus window even when a device window is named, because the focus
    // window is the one switched here and switched back by the destructor.
    if (!parameters->Windowed && !PresentTarget::isLive(focusWindow))
        return D3DERR_INVALIDCALL;

    D3DPRESENT_PARAMETERS resolved{};
    if (HRESULT hr = resolveParameters(*parameters, window, resolved); FAILED(hr))
        return hr;

    auto* created = new (std::nothrow) SoftwareDevice(direct3d, adapter, focusWindow);
    if (!created)
        return E_OUTOFMEMORY;
    created->parameters_ = resolved;
    // Set before the first step that can fail, since the Release() on a failure path can run the
    // destructor, which reads this flag.
    created->windowed_ = resolved.Windowed != FALSE;
    if (HRESULT hr = created->backBuffers_.create(*created, *created, resolved); FAILED(hr)) {
        created->Release();
        return hr;
    }
    if (resolved.EnableAutoDepthStencil) {
        // Same size as the back buffers, so each of their pixels has a depth value.
        auto pixels = PixelBuffer::create(int(resolved.BackBufferWidth), int(resolved.BackBufferHeight), D3DFMT_D16,
                                          kMaxSurfaceSize);
        if (!pixels.ok) {
            created->Release();
            return pixels.error;
        }
        created->autoDepthStencil_.reset(new (std::nothrow) SoftwareSurface(*created, *created, std::move(pixels.value),
                                                                            D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT));
        if (!created->autoDepthStencil_) {
            created->Release();
            return E_OUTOFMEMORY;
        }
        // Direct3D starts with the depth test on when the device makes its own depth buffer, and
        // off otherwise, as the constructor leaves it.
        created->renderStates_[D3DRS_ZENABLE] = TRUE;
    }
    created->renderTarget_ = created->backBuffers_.front();
    // Null when no depth buffer was asked for. Clear() then refuses D3DCLEAR_ZBUFFER until
    // SetRenderTarget() supplies one.
    created->depthStencil_ = created->autoDepthStencil_.get();
    if (!created->windowed_) {
        const bool sixteenBit = resolved.BackBufferFormat == D3DFMT_R5G6B5;
        // This is what GetDisplayMode() reports in full-screen mode. A refresh rate of 0 is
        // recorded as 60, and any format but R5G6B5 as X8R8G8B8, so an A8R8G8B8 back buffer still
        // shows a display mode without alpha.
        created->fullScreenMode_ = {resolved.BackBufferWidth, resolved.BackBufferHeight,
                                    resolved.FullScreen_RefreshRateInHz ? resolved.FullScreen_RefreshRateInHz : 60,
                                    sixteenBit ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8};
        // Comes after everything that can fail, so the window is not switched for a device the
        // caller never receives.
        focusWindow->setFullScreen(true);
    }
    *device = created;
    return D3D_OK;
}

SoftwareDevice* SoftwareDevice::from(IDirect3DDevice8* device)
{
    // The cast gives null for a null pointer and for a device of another class, so callers must
    // test the result.
    return dynamic_cast<SoftwareDevice*>(device);
}

DeviceServices* DeviceServices::from(IDirect3DDevice8* device)
{
    return SoftwareDevice::from(device);
}

HRESULT SoftwareDevice::TestCooperativeLevel()
{
    // There is no lost state to report, so a caller that polls before each frame can go straight
    // on.
    return D3D_OK;
}

HRESULT SoftwareDevice::GetDirect3D(IDirect3D8** ppD3D8)
{
    return handOut(direct3d_, ppD3D8);
}

HRESULT SoftwareDevice::GetDeviceCaps(D3DCAPS8* pCaps)
{
    // The adapter's record is the device's: one place states what this device supports.
    if (!pCaps)
        return D3DERR_INVALIDCALL;
    *pCaps = softwareDeviceCaps(adapter_);
    return D3D_OK;
}

HRESULT SoftwareDevice::GetDisplayMode(D3DDISPLAYMODE* pMode)
{
    if (!pMode)
        return D3DERR_INVALIDCALL;
    // A full-screen device answers from the mode create() recorded. A windowed one asks for the
    // desktop's mode on each call, so it follows a change of that mode.
    if (!windowed_) {
        *pMode = fullScreenMode_;
        return D3D_OK;
    }
    return desktopDisplayMode(pMode);
}

HRESULT SoftwareDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                  IDirect3DSwapChain8** pSwapChain)
{
    if (!pSwapChain)
        return D3DERR_INVALIDCALL;
    *pSwapChain = nullptr;
    // Further chains are for windowed use on both sides: the device and the requested chain must
    // both be windowed.
    if (!pPresentationParameters || !pPresentationParameters->Windowed || !windowed_)
        return D3DERR_INVALIDCALL;
    HWND window = pPresentationParameters->hDeviceWindow ? pPresentationParameters->hDeviceWindow : focusWindow_;
    // Stricter than create(): a live window is required even when the parameters name both sides.
    if (!PresentTarget::isLive(window))
        return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS resolved{};
    if (HRESULT hr = resolveParameters(*pPresentationParameters, window, resolved); FAILED(hr))
        return hr;
    return SoftwareSwapChain::create(*this, window, resolved, pSwapChain);
}

HRESULT SoftwareDevice::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                const RGNDATA* pDirtyRegion)
{
    // The override counts for this call only. After it comes the device window named at creation,
    // then the focus window.
    HWND window = hDestWindowOverride ? hDestWindowOverride
                                      : (parameters_.hDeviceWindow ? parameters_.hDeviceWindow : focusWindow_);
    return backBuffers_.present(pSourceRect, pDestRect, window, pDirtyRegion);
}

HRESULT SoftwareDevice::GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer)
{
    return backBuffers_.getBackBuffer(BackBuffer, Type, ppBackBuffer);
}

HRESULT SoftwareDevice::CreateTexture(UINT Width, UINT Height, UINT, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                      IDirect3DTexture8** ppTexture)
{
    // Textures cannot serve as render targets or depth buffers here. The out pointer is cleared on
    // refusal, so the caller is not left with a stale one.
    if (Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) {
        if (ppTexture)
            *ppTexture = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return SoftwareTexture::create(*this, Width, Height, Usage, Format, Pool, ppTexture);
}

HRESULT SoftwareDevice::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                           BOOL, IDirect3DSurface8** ppSurface)
{
    if (!isRenderTargetFormat(Format) || MultiSample != D3DMULTISAMPLE_NONE) {
        if (ppSurface)
            *ppSurface = nullptr;
        return D3DERR_INVALIDCALL;
    }
    // The usage given here is the bit SetRenderTarget() looks for in a surface's description.
    return SoftwareSurface::createStandalone(*this, Width, Height, Format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                             ppSurface);
}

HRESULT SoftwareDevice::CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface)
{
    return SoftwareSurface::createStandalone(*this, Width, Height, Format, 0, D3DPOOL_SYSTEMMEM, ppSurface);
}

HRESULT SoftwareDevice::GetFrontBuffer(IDirect3DSurface8* pDestSurface)
{
    SoftwareSurface* destination = SoftwareSurface::from(pDestSurface);
    D3DDISPLAYMODE mode{};
    if (!destination || FAILED(GetDisplayMode(&mode)))
        return D3DERR_INVALIDCALL;
    PixelBuffer& pixels = destination->pixels();
    // The destination must match the display mode exactly and be A8R8G8B8 whatever the mode's own
    // format: an 800 x 600 R5G6B5 full-screen mode still needs an 800 x 600 A8R8G8B8 surface.
    if (pixels.format() != D3DFMT_A8R8G8B8 || pixels.width() != int(mode.Width) ||
        pixels.height() != int(mode.Height) || pixels.locked)
        return D3DERR_INVALIDCALL;
    Presenter::desktop().compose(pixels);
    return D3D_OK;
}

HRESULT SoftwareDevice::SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil)
{
    // The two arguments treat null differently: a null target keeps the current one, while a null
    // depth surface takes the depth buffer away.
    SoftwareSurface* target = renderTarget_;
    if (pRenderTarget) {
        target = SoftwareSurface::from(pRenderTarget);
        D3DSURFACE_DESC desc{};
        if (!target || &target->device() != this || FAILED(target->GetDesc(&desc)) ||
            !(desc.Usage & D3DUSAGE_RENDERTARGET) || !isRenderTargetFormat(desc.Format))
            return D3DERR_INVALIDCALL;
    }
    SoftwareSurface* depth = nullptr;
    if (pNewZStencil) {
        depth = SoftwareSurface::from(pNewZStencil);
        if (!depth || &depth->device() != this || depth->pixels().format() != D3DFMT_D16)
            return D3DERR_INVALIDCALL;
    }
    // Both are stored only once both have passed, so a bad depth surface does not leave a new
    // target behind. No reference is taken.
    renderTarget_ = target;
    depthStencil_ = depth;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetRenderTarget(IDirect3DSurface8** ppRenderTarget)
{
    // The interface type is spelled out because the member points to SoftwareSurface while the
    // caller's pointer is to the interface.
    return handOut<IDirect3DSurface8>(renderTarget_, ppRenderTarget);
}

HRESULT SoftwareDevice::GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface)
{
    if (!ppZStencilSurface)
        return D3DERR_INVALIDCALL;
    *ppZStencilSurface = nullptr;
    if (!depthStencil_)
        return D3DERR_NOTFOUND;
    // The caller gets a reference of its own and must release it.
    depthStencil_->AddRef();
    *ppZStencilSurface = depthStencil_;
    return D3D_OK;
}

HRESULT SoftwareDevice::BeginScene()
{
    // Scenes do not nest: a second BeginScene() fails until EndScene() clears the flag, and
    // EndScene() fails without an open scene.
    if (inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT SoftwareDevice::EndScene()
{
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

// All checks come before the first fill, so a refused clear changes no pixel. The depth test asks
// whether Z is inside 0 to 1 and negates the answer, which refuses a NaN as well.
HRESULT SoftwareDevice::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD)
{
    if (Flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))
        return D3DERR_INVALIDCALL;
    // D16 has no stencil bits; depth needs a depth buffer and a value from 0 to 1.
    if ((Flags & D3DCLEAR_STENCIL) || ((Flags & D3DCLEAR_ZBUFFER) && (!depthStencil_ || !(Z >= 0.0f && Z <= 1.0f))))
        return D3DERR_INVALIDCALL;
    PixelBuffer& target = renderTarget_->pixels();
    // Reading depthStencil_ is sound here because the check above has already refused a depth
    // clear without a depth buffer.
    if (target.locked || ((Flags & D3DCLEAR_ZBUFFER) && depthStencil_->pixels().locked))
        return D3DERR_INVALIDCALL;

    auto clearRect = [&](RECT rect) {
        if (Flags & D3DCLEAR_TARGET)
            raster::fillRect(target, rect, Color);
        if (Flags & D3DCLEAR_ZBUFFER)
            raster::fillDepth(depthStencil_->pixels(), rect, Z);
    };
    // Either a count of 0 or a null list means the whole target, so a count with no list behind it
    // is not followed.
    if (Count == 0 || !pRects) {
        clearRect({0, 0, target.width(), target.height()});
    } else {
        // Overlapping rectangles do no harm, as each one writes the same colour and depth.
        for (DWORD i = 0; i < Count; ++i)
            clearRect({pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2});
    }
    return D3D_OK;
}

HRESULT SoftwareDevice::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    // The state number is used directly as the index, so this test keeps the write inside the
    // table. The value is stored as given, without a check.
    if (State >= renderStates_.size())
        return D3DERR_INVALIDCALL;
    renderStates_[State] = Value;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    if (!pValue || State >= renderStates_.size())
        return D3DERR_INVALIDCALL;
    *pValue = renderStates_[State];
    return D3D_OK;
}

HRESULT SoftwareDevice::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    // Each stage has a table of the same size, so the first one's size serves as the limit for
    // all.
    if (Stage >= kStages || Type >= stageStates_[0].size())
        return D3DERR_INVALIDCALL;
    stageStates_[Stage][Type] = Value;
    return D3D_OK;
}

HRESULT SoftwareDevice::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    if (!pValue || Stage >= kStages || Type >= stageStates_[0].size())
        return D3DERR_INVALIDCALL;
    *pValue = stageStates_[Stage][Type];
    return D3D_OK;
}

void SoftwareDevice::forgetSurface(SoftwareSurface* surface)
{
    // The target falls back to the first back buffer and not to null, because Clear() uses it
    // without a test. The depth buffer may be null, which Clear() does test for.
    if (renderTarget_ == surface)
        renderTarget_ = backBuffers_.front();
    if (depthStencil_ == surface)
        depthStencil_ = nullptr;
}

}  // namespace vexil::d3d
