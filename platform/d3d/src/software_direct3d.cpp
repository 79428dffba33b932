// The software Direct3D object: one adapter, the software device.

#include "device_entry.h"
#include "software_caps.h"

#include <vexil/d3d/factory.h>
#include <vexil_version.h>

#include <cstring>

namespace vexil::d3d {
namespace {

constexpr UINT softwareAdapterCount = 1;

constexpr char driverName[] = "vexil_d3d software rasterizer";
constexpr char description[] = "Vexil tool set software rasterizer";

// Stays the same across runs and versions, so stored reports can be compared.
constexpr GUID deviceIdentifier = {0x6f1d2a47, 0x93c5, 0x4e8b, {0xa1, 0x52, 0x7d, 0x0c, 0x3e, 0x9b, 0x44, 0xf8}};

constexpr DWORD versionHalf(unsigned high, unsigned low)
{
    return DWORD(high & 0xFFFFu) << 16 | DWORD(low & 0xFFFFu);
}

class SoftwareDirect3D final : public IDirect3D8 {
public:
    UINT GetAdapterCount() override { return softwareAdapterCount; }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        if (adapter >= softwareAdapterCount || !identifier || (flags & ~D3DENUM_NO_WHQL_LEVEL) != 0)
            return D3DERR_INVALIDCALL;
        *identifier = {};
        std::memcpy(identifier->Driver, driverName, sizeof driverName);
        std::memcpy(identifier->Description, description, sizeof description);
        identifier->DriverVersion.HighPart =
            static_cast<LONG>(versionHalf(VEXIL_VERSION_MAJOR, VEXIL_VERSION_MINOR));
        identifier->DriverVersion.LowPart = versionHalf(VEXIL_VERSION_PATCH, VEXIL_VERSION_TWEAK);
        identifier->DeviceIdentifier = deviceIdentifier;
        // No certification, whether or not the caller asked for the level.
        identifier->WHQLLevel = 0;
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (adapter >= softwareAdapterCount)
            return D3DERR_INVALIDCALL;
        return desktopDisplayMode(mode);
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override
    {
        if (adapter >= softwareAdapterCount || type != D3DDEVTYPE_HAL || !caps)
            return D3DERR_INVALIDCALL;
        *caps = softwareDeviceCaps(adapter);
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override
    {
        return createSoftwareDevice(this, adapter, type, focusWindow, behaviorFlags, parameters, device);
    }
};

}  // namespace

IDirect3D8* createSoftwareDirect3D(UINT sdkVersion)
{
    if (sdkVersion != D3D_SDK_VERSION_8_0 && sdkVersion != D3D_SDK_VERSION_8_1)
        return nullptr;
    return new SoftwareDirect3D;
}

}  // namespace vexil::d3d
