/*
 * Fakes Direct3D 8 and D3DX for tests, with one World shared by all the objects: its flags decide
 * which calls fail, and its log and records keep what was asked. Direct3DApi hands out a Direct3D,
 * which creates the Device, which in turn creates swap chains and surfaces; sprites and textures
 * come straight from Direct3DApi. Log entries keep the order of the calls, so a test can check
 * sequences as well as arguments. The objects hold the World by reference and write to it even
 * while being destroyed, so it must outlive the last of them.
 */
#include <vexil/testing/fake_direct3d.h>

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace vexil::testing::fake {

// Only the description tells adapters apart: ordinal 1 gives "Fake adapter 1", while driver and
// vendor are the same for each. Fields not set here stay zero.
D3DADAPTER_IDENTIFIER8 sampleIdentifier(UINT ordinal)
{
    D3DADAPTER_IDENTIFIER8 id{};
    std::strcpy(id.Driver, "fake.dll");
    std::strcpy(id.Description, ("Fake adapter " + std::to_string(ordinal)).c_str());
    id.VendorId = 0x1234;
    return id;
}

// The texture width of 2048 differs from the 4096 that Device::GetDeviceCaps reports, so a test
// can tell which of the two answers was used.
D3DCAPS8 sampleCaps(UINT ordinal)
{
    D3DCAPS8 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = ordinal;
    caps.MaxTextureWidth = 2048;
    return caps;
}

namespace {

// Logs AddRef-free releases and the destruction under a kind name.
template <class Interface>
class Logged : public Interface {
public:
    // The kind is kept as a pointer, not copied, and is read again in the destructor, so it has to
    // be a string literal or live as long.
    Logged(World& world, const char* kind) : world_(world), kind_(kind) {}
    ~Logged() override { world_.note(std::string("~") + kind_); }
    ULONG Release() override
    {
        // Noted before the base call, because that call may delete the object and its members with
        // it. A last release then reads "Release Device" followed by "~Device".
        world_.note(std::string("Release ") + kind_);
        return Interface::Release();
    }

protected:
    World& world_;
    const char* kind_;
};

// Serves as back buffer, image surface and depth surface alike; only the kind in the log tells
// them apart. It has no pixels, so description and locking are refused.
class Surface : public Logged<IDirect3DSurface8> {
public:
    Surface(World& world, const char* kind) : Logged(world, kind) {}
    HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDesc(D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
    HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT UnlockRect() override { return D3DERR_INVALIDCALL; }
};

// Claims one level but refuses to describe, hand out or lock it, so code under test can pass the
// texture on and release it, not read it.
class Texture : public Logged<IDirect3DTexture8> {
public:
    explicit Texture(World& world) : Logged(world, "Texture") {}
    HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
    HRESULT LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT UnlockRect(UINT) override { return D3DERR_INVALIDCALL; }
};

class SwapChain : public Logged<IDirect3DSwapChain8> {
public:
    explicit SwapChain(World& world) : Logged(world, "SwapChain") {}
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) override
    {
        // One non-null argument is enough to change the entry, so finding the plain text proves
        // that all four were null.
        world_.note(source || dest || window || dirty ? "SwapChain.Present with arguments" : "SwapChain.Present");
        return D3D_OK;
    }
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override
    {
        // The type is logged as its number: the first back buffer with D3DBACKBUFFER_TYPE_MONO
        // reads "SwapChain.GetBackBuffer(0, 0)". Each call makes a new surface, even for the same
        // index.
        world_.note("SwapChain.GetBackBuffer(" + std::to_string(index) + ", " + std::to_string(type) + ")");
        *surface = new Surface(world_, "BackBuffer");
        return D3D_OK;
    }
};

class Device : public Logged<IDirect3DDevice8> {
public:
    explicit Device(World& world) : Logged(world, "Device") {}

    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    HRESULT GetDirect3D(IDirect3D8**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override
    {
        // Noted before the failure check, so a refused call shows in the log too.
        world_.note("GetDeviceCaps");
        if (world_.failCaps)
            return D3DERR_INVALIDCALL;
        // Writes this one field only; the rest of the structure keeps whatever the caller had in
        // it.
        caps->MaxTextureWidth = 4096;
        return D3D_OK;
    }
    // Answers with a fixed mode that does not follow World::desktopFormat; that one affects only
    // Direct3D::GetAdapterDisplayMode.
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override
    {
        world_.note("GetDisplayMode");
        if (world_.failDeviceDisplayMode)
            return D3DERR_INVALIDCALL;
        *mode = {1280, 1024, 60, D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* params, IDirect3DSwapChain8** chain) override
    {
        world_.note("CreateAdditionalSwapChain");
        // Copied before the failure check, so the parameters of a refused swap chain can be
        // examined as well.
        world_.swapChainParams.push_back(*params);
        if (world_.failSwapChain) {
            *chain = nullptr;
            return D3DERR_INVALIDCALL;
        }
        *chain = new SwapChain(world_);
        return D3D_OK;
    }
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) override
    {
        // Named apart from the swap chain's entry, so the log shows which of the two presented.
        world_.note(source || dest || window || dirty ? "Device.Present with arguments" : "Device.Present");
        return D3D_OK;
    }
    HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8**) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL, IDirect3DSurface8**) override
    {
        return D3DERR_INVALIDCALL;
    }
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override
    {
        // The format is logged as its number: 1280 by 1024 in D3DFMT_A8R8G8B8 reads
        // "CreateImageSurface(1280, 1024, 21)".
        world_.note("CreateImageSurface(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
                    std::to_string(format) + ")");
        // Unlike a failed swap chain, this failure leaves the output pointer untouched.
        if (world_.failImageSurface)
            return D3DERR_INVALIDCALL;
        *surface = new Surface(world_, "ImageSurface");
        return D3D_OK;
    }
    // Scripts only the result; the surface passed in is neither checked nor filled.
    HRESULT GetFrontBuffer(IDirect3DSurface8*) override
    {
        world_.note("GetFrontBuffer");
        return world_.failFrontBuffer ? D3DERR_INVALIDCALL : D3D_OK;
    }
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override
    {
        // Any non-null target is logged as "back buffer", whichever surface it is; a target
        // without depth reads "SetRenderTarget(back buffer, none)".
        world_.note(std::string("SetRenderTarget(") + (target ? "back buffer" : "none") + ", " +
                    (depth ? "depth" : "none") + ")");
        return D3D_OK;
    }
    HRESULT GetRenderTarget(IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override
    {
        world_.note("GetDepthStencilSurface");
        // Without a depth buffer the output is nulled and the result is D3DERR_NOTFOUND, which
        // callers can tell from the D3DERR_INVALIDCALL used elsewhere.
        if (!world_.hasDepthBuffer) {
            *surface = nullptr;
            return D3DERR_NOTFOUND;
        }
        *surface = new Surface(world_, "DepthSurface");
        return D3D_OK;
    }
    HRESULT BeginScene() override
    {
        world_.note("BeginScene");
        return D3D_OK;
    }
    HRESULT EndScene() override
    {
        world_.note("EndScene");
        return D3D_OK;
    }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        world_.note("Clear");
        // The log entry carries just the name, so the arguments are recorded here for tests that
        // check them.
        world_.clears.push_back({count, rects, flags, color, z, stencil});
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        // Both numbers are decimal: turning on D3DRS_ALPHABLENDENABLE reads "SetRenderState(27,
        // 1)".
        world_.note("SetRenderState(" + std::to_string(state) + ", " + std::to_string(value) + ")");
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        // Stage, type and value in that order: D3DTSS_COLOROP set to D3DTOP_MODULATE on stage 0
        // reads "SetTextureStageState(0, 1, 4)".
        world_.note("SetTextureStageState(" + std::to_string(stage) + ", " + std::to_string(type) + ", " +
                    std::to_string(value) + ")");
        return D3D_OK;
    }
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
};

class Direct3D : public Logged<IDirect3D8> {
public:
    explicit Direct3D(World& world) : Logged(world, "Direct3D") {}

    UINT GetAdapterCount() override { return world_.adapters.count; }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        EXPECT_EQ(flags, 0u) << "the WHQL level must be asked for";
        // The scripted failure is tested before the range, so its own result wins even for an
        // ordinal past the end. With two adapters, ordinals 0 and 1 otherwise succeed and 2 is
        // refused.
        if (adapter == world_.adapters.identifierFailsAt)
            return world_.adapters.identifierResult;
        if (adapter >= world_.adapters.count)
            return D3DERR_INVALIDCALL;
        *identifier = sampleIdentifier(adapter);
        return D3D_OK;
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        // The ordinal is logged but not checked against the adapter count.
        world_.note("GetAdapterDisplayMode(" + std::to_string(adapter) + ")");
        if (world_.failDisplayMode)
            return D3DERR_INVALIDCALL;
        *mode = {1280, 1024, 60, world_.desktopFormat};
        return D3D_OK;
    }
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override
    {
        EXPECT_EQ(type, D3DDEVTYPE_HAL);
        // The hook runs before anything is decided, so it can change the count or the scripted
        // failure for this very call.
        if (world_.adapters.beforeCaps)
            world_.adapters.beforeCaps(adapter);
        if (adapter == world_.adapters.capsFailsAt)
            return world_.adapters.capsResult;
        if (adapter >= world_.adapters.count)
            return D3DERR_INVALIDCALL;
        *caps = sampleCaps(adapter);
        return D3D_OK;
    }
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** device) override
    {
        world_.note("CreateDevice(" + std::to_string(adapter) + ", " + std::to_string(type) + ")");
        // Stored before the failure check and overwritten by each call, so these describe the
        // latest attempt, successful or not.
        world_.focusWindow = focus;
        world_.behaviorFlags = flags;
        world_.deviceParams = *params;
        if (world_.failCreateDevice) {
            *device = nullptr;
            return D3DERR_NOTAVAILABLE;
        }
        *device = new Device(world_);
        return D3D_OK;
    }
};

class Sprite : public Logged<ID3DXSprite> {
public:
    explicit Sprite(World& world) : Logged(world, "Sprite") {}
    HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    // The order of Begin, Draw and End is not enforced; a test has to read it from the log.
    HRESULT Begin() override
    {
        world_.note("Sprite.Begin");
        return D3D_OK;
    }
    HRESULT Draw(IDirect3DTexture8* texture, const RECT* source, const D3DXVECTOR2* scaling, const D3DXVECTOR2* center,
                 FLOAT rotation, const D3DXVECTOR2* translation, D3DCOLOR color) override
    {
        world_.note(texture ? "Sprite.Draw" : "Sprite.Draw without texture");
        // Zeroed first, so a missing source or scaling leaves zeros; the has flags tell that from
        // a real zero value.
        World::DrawCall call{};
        call.hasSource = source != nullptr;
        if (source)
            call.source = *source;
        call.hasScaling = scaling != nullptr;
        if (scaling)
            call.scaling = *scaling;
        // A null centre or translation is recorded as (-999, -999), which keeps it distinct from
        // an explicit (0, 0).
        call.center = center ? *center : D3DXVECTOR2(-999, -999);
        call.rotation = rotation;
        call.translation = translation ? *translation : D3DXVECTOR2(-999, -999);
        call.color = color;
        world_.draws.push_back(call);
        return D3D_OK;
    }
    HRESULT End() override
    {
        world_.note("Sprite.End");
        return D3D_OK;
    }
};

}  // namespace

std::vector<std::string> World::entries(const std::string& prefix) const
{
    std::vector<std::string> result;
    for (const std::string& entry : log)
        if (entry.rfind(prefix, 0) == 0)
            result.push_back(entry);
    return result;
}

IDirect3D8* Direct3DApi::Direct3DCreate8(UINT sdkVersion)
{
    world_.note("Direct3DCreate8(" + std::to_string(sdkVersion) + ")");
    world_.askedSdk = sdkVersion;
    if (world_.noDirect3D)
        return nullptr;
    // Counts only the objects handed out; a refused request still leaves its log entry and SDK
    // version.
    ++world_.created;
    return new Direct3D(world_);
}

HRESULT Direct3DApi::D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite)
{
    // A null device changes the entry but does not make the call fail.
    world_.note(device ? "D3DXCreateSprite" : "D3DXCreateSprite without device");
    if (world_.failSprite) {
        *sprite = nullptr;
        return E_FAIL;
    }
    *sprite = new Sprite(world_);
    return D3D_OK;
}

HRESULT Direct3DApi::D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size,
                                                         UINT width, UINT height, UINT mipLevels, DWORD usage,
                                                         D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                         D3DCOLOR colorKey, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                                         IDirect3DTexture8** texture)
{
    world_.note(device ? "D3DXCreateTextureFromFileInMemoryEx" : "D3DXCreateTextureFromFileInMemoryEx without device");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The bytes are copied, so the caller may free its buffer afterwards. Info and palette are
    // kept only as present or not, and info is not filled in.
    world_.textures.push_back({std::vector<std::uint8_t>(bytes, bytes + size), width, height, mipLevels, usage, format,
                               pool, filter, mipFilter, colorKey, info != nullptr, palette != nullptr});
    if (world_.failTexture) {
        *texture = nullptr;
        return D3DXERR_INVALIDDATA;
    }
    *texture = new Texture(world_);
    return D3D_OK;
}

vexil::d3d::FileTextureResult Direct3DApi::CreateTextureFromFileWatched(IDirect3DDevice8* device, const void* data,
                                                                        UINT size, D3DCOLOR colorKey,
                                                                        vexil::bitmap::DecodeControl*)
{
    world_.note(device ? "CreateTextureFromFileWatched" : "CreateTextureFromFileWatched without device");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Shares the record type of the D3DX call above; parameters this call does not have get zeros
    // and neutral constants.
    world_.textures.push_back({std::vector<std::uint8_t>(bytes, bytes + size), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                               D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, colorKey, false, false});
    // Any failing HRESULT ends here with the scripted reason. Otherwise the size reported comes
    // from the World, not from the data.
    if (FAILED(world_.watchedTextureResult))
        return vexil::d3d::FileTextureResult::failure({world_.watchedTextureResult, world_.watchedTextureReason});
    return vexil::d3d::FileTextureResult::success(
        {vexil::d3d::ComPtr<IDirect3DTexture8>::adopt(new Texture(world_)), world_.watchedWidth, world_.watchedHeight});
}

HRESULT Direct3DApi::D3DXSaveSurfaceToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8*,
                                            const PALETTEENTRY* palette, const RECT* rect)
{
    world_.note("D3DXSaveSurfaceToFileA");
    // No file is written. A missing rectangle is recorded as four times -1, and a save that is set
    // to fail is recorded as well.
    world_.saves.push_back({file, format, palette != nullptr, rect ? *rect : RECT{-1, -1, -1, -1}});
    return world_.failSave ? E_FAIL : D3D_OK;
}

BOOL Direct3DApi::GetClientRect(HWND, RECT* rect)
{
    *rect = world_.clientRect;
    return TRUE;
}

BOOL Direct3DApi::ClientToScreen(HWND, POINT* point)
{
    // Shifts the point in place: with the origin at (100, 50), (3, 4) becomes (103, 54).
    point->x += world_.clientOrigin.x;
    point->y += world_.clientOrigin.y;
    return TRUE;
}

}  // namespace vexil::testing::fake
