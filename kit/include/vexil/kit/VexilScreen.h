#pragma once

// The screen: owns the Direct3D object, one device and, in windowed mode, an additional swap
// chain that presents into the window it was given. Frame protocol: BeginScene, Clear, drawing
// through Device, EndScene (which presents).

#include <vexil/app/component.h>
#include <vexil/d3d/caps.h>
#include <vexil/d3d/d3d8.h>
#include <vexil/d3d/device.h>
#include <vexil/d3d/direct3d_api.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vexil::kit {

class TVexilScreen : public app::TComponent {
public:
    // Every Direct3D, D3DX and window call goes to `direct3d`, which must outlive the screen.
    TVexilScreen(QObject* owner, d3d::Direct3DApi& direct3d);
    // Releases Device, then D3D, and SwapChain last.
    ~TVexilScreen() override;

    // Published properties; the setters only store. A change takes effect at the next
    // Initialize (and Width and Height in windowed mode also at the next ResetSwapChain).
    bool FullScreen() const { return fullScreen_; }
    void SetFullScreen(bool value) { fullScreen_ = value; }
    std::int32_t Width() const { return width_; }
    void SetWidth(std::int32_t value) { width_ = value; }
    std::int32_t Height() const { return height_; }
    void SetHeight(std::int32_t value) { height_ = value; }
    // Colour depth in full-screen mode: 16 or 32.
    std::int32_t bpp() const { return bpp_; }
    void SetBpp(std::int32_t value) { bpp_ = value; }
    // Back buffers in full-screen mode.
    std::int32_t BBCount() const { return bbCount_; }
    void SetBBCount(std::int32_t value) { bbCount_ = value; }
    bool ZBuffer() const { return zBuffer_; }
    void SetZBuffer(bool value) { zBuffer_ = value; }

    // The next EndScene writes the window's client area as a bitmap to ScreenshotFileName
    // before it presents (so it shows the frame presented before).
    bool ScreenshotPending() const { return screenshotPending_; }
    void SetScreenshotPending(bool value) { screenshotPending_ = value; }
    const std::string& ScreenshotFileName() const { return screenshotFileName_; }
    void SetScreenshotFileName(std::string value) { screenshotFileName_ = std::move(value); }

    IDirect3DDevice8* Device() const { return device_.get(); }
    IDirect3D8* D3D() const { return d3d_.get(); }
    IDirect3DSwapChain8* SwapChain() const { return swapChain_.get(); }
    const D3DCAPS8& Caps() const { return caps_; }
    const D3DPRESENT_PARAMETERS& PresentParams() const { return presentParams_; }
    HWND WindowHandle() const { return windowHandle_; }
    // False while the application is minimised.
    bool Active() const { return active_; }
    // True once Initialize or ResetSwapChain has run to its end.
    bool Initialized() const { return initialized_; }

    // The window to render into; set before Initialize.
    void SetWindowHandle(HWND handle) { windowHandle_ = handle; }
    // Creates the Direct3D object, the device and (windowed) the swap chain, and binds the
    // render target. Reports set-up failures in the "Error" box; false on any failure.
    bool Initialize();
    // Windowed: re-creates the swap chain at the current Width and Height; the device stays.
    void ResetSwapChain();

    // Fills the render target with A * 2^24 + R * 2^16 + G * 2^8 + B; depth is left alone.
    HRESULT Clear(int R, int G, int B, int A);
    HRESULT BeginScene();
    // Ends the scene, serves a pending screenshot, presents; returns the present's result.
    HRESULT EndScene();

private:
    enum class ParamsFor { initialize, resetSwapChain };
    // False after a failure, which it has reported and handled as the failure table says.
    bool buildPresentParams(D3DPRESENT_PARAMETERS& params, ParamsFor purpose);
    void bindRenderTarget();
    void saveScreenshot();

    d3d::Direct3DApi& direct3d_;
    bool fullScreen_ = false;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t bpp_ = 0;
    std::int32_t bbCount_ = 0;
    bool zBuffer_ = false;

    bool screenshotPending_ = false;
    std::string screenshotFileName_;
    d3d::ComPtr<IDirect3DDevice8> device_;
    d3d::ComPtr<IDirect3D8> d3d_;
    D3DCAPS8 caps_{};
    D3DPRESENT_PARAMETERS presentParams_{};
    HWND windowHandle_ = nullptr;
    bool active_ = false;
    bool initialized_ = false;
    d3d::ComPtr<IDirect3DSwapChain8> swapChain_;

    // The application's activation handlers hold this weakly: after the screen is gone they
    // do nothing.
    std::shared_ptr<TVexilScreen*> alive_;
};

}  // namespace vexil::kit
