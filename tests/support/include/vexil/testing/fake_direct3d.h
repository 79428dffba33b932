#pragma once

// A recording, configurable stand-in for Direct3D: the Direct3D object with its adapters, the
// device, the D3DX calls and the window calls, handed to a component in place of the software
// ones, so that every failure path of the kit and AdapterSheet runs for real and every call they
// make can be checked.

#include <vexil/d3d/direct3d_api.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vexil::testing::fake {

// The identity and HAL caps the fake reports for an adapter.
D3DADAPTER_IDENTIFIER8 sampleIdentifier(UINT ordinal = 0);
D3DCAPS8 sampleCaps(UINT ordinal = 0);

// The adapters of the fake Direct3D object, and where their identity and caps queries fail.
struct Adapters {
    UINT count = 1;
    std::optional<UINT> identifierFailsAt;
    HRESULT identifierResult = E_FAIL;
    std::optional<UINT> capsFailsAt;
    HRESULT capsResult = E_FAIL;
    std::function<void(UINT ordinal)> beforeCaps;  // runs at each caps query
};

// What the fakes do, and what they saw. Every call, Release and destruction is logged by name.
struct World {
    std::vector<std::string> log;

    bool noDirect3D = false;
    // The Direct3D objects made, and the SDK version the last one was asked for.
    int created = 0;
    UINT askedSdk = 0;
    Adapters adapters;
    bool failDisplayMode = false;
    D3DFORMAT desktopFormat = D3DFMT_X8R8G8B8;
    bool failCreateDevice = false;
    bool failCaps = false;
    bool failSwapChain = false;
    bool failDeviceDisplayMode = false;
    bool failImageSurface = false;
    bool failFrontBuffer = false;
    bool hasDepthBuffer = false;
    bool failSprite = false;
    bool failTexture = false;
    HRESULT watchedTextureResult = D3D_OK;     // the code of CreateTextureFromFileWatched's failure
    std::string watchedTextureReason;          // and its reason
    UINT watchedWidth = 0, watchedHeight = 0;  // the size it reports
    bool failSave = false;

    D3DPRESENT_PARAMETERS deviceParams{};
    HWND focusWindow = nullptr;
    DWORD behaviorFlags = 0;
    std::vector<D3DPRESENT_PARAMETERS> swapChainParams;

    struct ClearCall {
        DWORD count;
        const D3DRECT* rects;
        DWORD flags;
        D3DCOLOR color;
        float z;
        DWORD stencil;
    };
    std::vector<ClearCall> clears;

    struct TextureCall {
        std::vector<std::uint8_t> bytes;
        UINT width, height, mipLevels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        DWORD filter, mipFilter;
        D3DCOLOR colorKey;
        bool info, palette;
    };
    std::vector<TextureCall> textures;

    struct DrawCall {
        bool hasSource;
        RECT source;
        bool hasScaling;
        D3DXVECTOR2 scaling;
        D3DXVECTOR2 center;
        float rotation;
        D3DXVECTOR2 translation;
        D3DCOLOR color;
    };
    std::vector<DrawCall> draws;

    struct SaveCall {
        std::string file;
        D3DXIMAGE_FILEFORMAT format;
        bool palette;
        RECT rect;
    };
    std::vector<SaveCall> saves;

    POINT clientOrigin{100, 50};
    RECT clientRect{0, 0, 513, 365};

    void note(std::string entry) { log.push_back(std::move(entry)); }
    // The log entries that start with `prefix`, in order.
    std::vector<std::string> entries(const std::string& prefix) const;
};

// Makes fake Direct3D objects of `world` and answers the D3DX and window calls with its fakes.
class Direct3DApi : public vexil::d3d::Direct3DApi {
public:
    explicit Direct3DApi(World& world) : world_(world) {}

    IDirect3D8* Direct3DCreate8(UINT sdkVersion) override;
    HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite) override;
    HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                                UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                                D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                                IDirect3DTexture8** texture) override;
    // Recorded as the image list's D3DXCreateTextureFromFileInMemoryEx; the size is the world's.
    vexil::d3d::FileTextureResult CreateTextureFromFileWatched(IDirect3DDevice8* device, const void* data, UINT size,
                                                               D3DCOLOR colorKey,
                                                               vexil::bitmap::DecodeControl* control) override;
    HRESULT D3DXSaveSurfaceToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface,
                                   const PALETTEENTRY* palette, const RECT* rect) override;
    BOOL GetClientRect(HWND window, RECT* rect) override;
    BOOL ClientToScreen(HWND window, POINT* point) override;

private:
    World& world_;
};

}  // namespace vexil::testing::fake
