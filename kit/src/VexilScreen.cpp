/*
 * Sets up Direct3D for one window and carries its frames from BeginScene to the present.
 * Initialize turns the stored properties into present parameters, creates the device and, in
 * windowed mode, a swap chain whose back buffer becomes the render target. ResetSwapChain repeats
 * only the swap chain step on the existing device. EndScene presents through the device in
 * full-screen mode and through the swap chain in windowed mode.
 */
#include <vexil/kit/VexilScreen.h>

#include "kit_messages.h"
#include "pack_color.h"

#include <vexil/app/application.h>
#include <vexil/d3d/d3d8.h>

namespace vexil::kit {

namespace {

constexpr char invalidBppMessage[] = "Error - invalid BPP";
constexpr char setUpFailedMessage[] = "Error setting up directX , make sure you have latest version";
constexpr char swapChainFailedMessage[] = "Error creating additional Swap Chain";

}  // namespace

TVexilScreen::TVexilScreen(QObject* owner, d3d::Direct3DApi& direct3d)
    : TComponent(owner), direct3d_(direct3d), alive_(std::make_shared<TVexilScreen*>(this))
{
}

TVexilScreen::~TVexilScreen()
{
    device_.reset();
    d3d_.reset();
    initialized_ = false;
    active_ = false;
    swapChain_.reset();
}

// Both failures release d3d_, but only a bad colour depth shows the box and ends the application;
// a display mode that cannot be read just returns false. `purpose` matters only in full-screen
// mode, where it decides whether the refresh rate and interval are filled in.
bool TVexilScreen::buildPresentParams(D3DPRESENT_PARAMETERS& params, ParamsFor purpose)
{
    params = {};
    params.BackBufferWidth = static_cast<UINT>(width_);
    params.BackBufferHeight = static_cast<UINT>(height_);
    params.Windowed = fullScreen_ ? FALSE : TRUE;
    params.hDeviceWindow = windowHandle_;
    if (zBuffer_) {
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D16;
    }
    // With this effect the back buffer's contents are undefined after a present, so each frame has
    // to be drawn in full.
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    if (fullScreen_) {
        switch (bpp_) {
        case 16:
            params.BackBufferFormat = D3DFMT_R5G6B5;
            break;
        case 32:
            params.BackBufferFormat = D3DFMT_A8R8G8B8;
            break;
        default:
            showKitError(invalidBppMessage);
            d3d_.reset();
            terminateApplication();
            return false;
        }
        params.BackBufferCount = static_cast<UINT>(bbCount_);
        if (purpose == ParamsFor::initialize) {
            params.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
            // Full-screen presents do not wait for the vertical retrace.
            params.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        }
    } else {
        // A windowed back buffer takes the desktop's format, so bpp_ and bbCount_ play no part
        // here; the count stays 0, which Direct3D takes as one.
        D3DDISPLAYMODE mode{};
        if (!d3d_ || FAILED(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) {
            d3d_.reset();
            return false;
        }
        params.BackBufferFormat = mode.Format;
    }
    return true;
}

bool TVexilScreen::Initialize()
{
    // Replaces whatever handlers were set before; they do nothing once the screen is gone.
    app::Application& application = app::Application::instance();
    auto setActive = [alive = std::weak_ptr<TVexilScreen*>(alive_)](bool active) {
        return [alive, active] {
            if (auto screen = alive.lock())
                (*screen)->active_ = active;
        };
    };
    // Initialize does not set active_ itself: it changes only when one of these events arrives.
    application.onActivate = setActive(true);
    application.onRestore = setActive(true);
    application.onMinimize = setActive(false);

    // The returned object already carries a reference, so it is adopted rather than counted again.
    d3d_ = d3d::ComPtr<IDirect3D8>::adopt(direct3d_.Direct3DCreate8(D3D_SDK_VERSION));
    if (!d3d_)
        return false;

    if (!buildPresentParams(presentParams_, ParamsFor::initialize))
        return false;

    device_.reset();
    if (FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, windowHandle_,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, &presentParams_, device_.put()))) {
        device_.reset();
        d3d_.reset();
        return false;
    }

    caps_ = {};
    if (FAILED(device_->GetDeviceCaps(&caps_))) {
        device_.reset();
        d3d_.reset();
        return false;
    }

    if (!fullScreen_) {
        swapChain_.reset();
        // Uses the same parameters as the device, so size, format and window agree between the
        // two.
        if (FAILED(device_->CreateAdditionalSwapChain(&presentParams_, swapChain_.put()))) {
            swapChain_.reset();
            showKitError(setUpFailedMessage);
            terminateApplication();
            return false;
        }
        bindRenderTarget();
    }

    initialized_ = true;
    return true;
}

void TVexilScreen::ResetSwapChain()
{
    // A local copy: PresentParams() goes on reporting what Initialize used.
    D3DPRESENT_PARAMETERS params{};
    if (!buildPresentParams(params, ParamsFor::resetSwapChain))
        return;
    if (!fullScreen_) {
        swapChain_.reset();
        if (!device_ || FAILED(device_->CreateAdditionalSwapChain(&params, swapChain_.put()))) {
            swapChain_.reset();
            showKitError(swapChainFailedMessage);
            terminateApplication();
            return;
        }
        // Needed after every new chain, as the device would otherwise keep drawing into the old
        // chain's back buffer.
        bindRenderTarget();
    }
    initialized_ = true;
}

void TVexilScreen::bindRenderTarget()
{
    d3d::ComPtr<IDirect3DSurface8> backBuffer;
    d3d::ComPtr<IDirect3DSurface8> depth;
    swapChain_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, backBuffer.put());
    // Fails, leaving no surface, when the device has no depth buffer.
    device_->GetDepthStencilSurface(depth.put());
    // Sets both surfaces at once, so the device's depth surface has to be passed along again; null
    // leaves drawing without a depth buffer. The device takes its own references, and the local
    // ones end here.
    device_->SetRenderTarget(backBuffer.get(), depth.get());
}

HRESULT TVexilScreen::Clear(int R, int G, int B, int A)
{
    if (!device_)
        return D3DERR_INVALIDCALL;
    // Clear(255, 128, 0, 255) fills with 0xFFFF8000. Only the target flag is given, so the depth
    // and stencil values at the end are ignored.
    return device_->Clear(0, nullptr, D3DCLEAR_TARGET, packColor(R, G, B, A), 1.0f, 0);
}

HRESULT TVexilScreen::BeginScene()
{
    if (!device_)
        return D3DERR_INVALIDCALL;
    return device_->BeginScene();
}

HRESULT TVexilScreen::EndScene()
{
    if (!device_)
        return D3DERR_INVALIDCALL;
    device_->EndScene();
    if (screenshotPending_)
        saveScreenshot();
    // The windowed frame lies in the additional chain's back buffer, which the device's own
    // Present would not show.
    if (fullScreen_)
        return device_->Present(nullptr, nullptr, nullptr, nullptr);
    if (!swapChain_)
        return D3DERR_INVALIDCALL;
    return swapChain_->Present(nullptr, nullptr, nullptr, nullptr);
}

void TVexilScreen::saveScreenshot()
{
    // A failed read of the screen leaves the request pending: the next EndScene tries again.
    D3DDISPLAYMODE mode{};
    if (FAILED(device_->GetDisplayMode(&mode)))
        return;
    d3d::ComPtr<IDirect3DSurface8> surface;
    // GetFrontBuffer copies the entire screen in this format, so the surface has the display's
    // size, not the window's.
    if (FAILED(device_->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, surface.put())))
        return;
    if (FAILED(device_->GetFrontBuffer(surface.get())))
        return;

    POINT origin{0, 0};
    direct3d_.ClientToScreen(windowHandle_, &origin);
    RECT client{0, 0, 0, 0};
    direct3d_.GetClientRect(windowHandle_, &client);
    // The client rectangle starts at 0, 0, so right and bottom are its width and height. A 640 by
    // 480 client area at screen position (100, 50) gives (100, 50, 740, 530).
    const RECT area{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    direct3d_.D3DXSaveSurfaceToFileA(screenshotFileName_.c_str(), D3DXIFF_BMP, surface.get(), nullptr, &area);
    // Reached once the save has been tried, whatever its result, so one request leads to at most
    // one write.
    screenshotPending_ = false;
}

}  // namespace vexil::kit
