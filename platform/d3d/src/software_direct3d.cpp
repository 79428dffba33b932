// The Direct3D object: adapter 0 is the software device; adapters 1 to n describe the machine's
// Vulkan devices (identity and caps only: rendering is in software on adapter 0).

#include "software_direct3d.h"

#include "device_entry.h"
#include "software_caps.h"
#include "vulkan/adapter_caps.h"
#include "vulkan/adapter_identity.h"
#include "vulkan/adapter_list.h"
#include "vulkan/vulkan_loader.h"

#include <vexil_version.h>

#include <cstring>
#include <utility>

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
    explicit SoftwareDirect3D(vulkan::DeviceSource source) : vulkanAdapters_(std::move(source)) {}

    UINT GetAdapterCount() override { return softwareAdapterCount + vulkanAdapters_.count(); }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        if (!identifier || (flags & ~D3DENUM_NO_WHQL_LEVEL) != 0)
            return D3DERR_INVALIDCALL;
        if (adapter >= softwareAdapterCount) {
            const vulkan::DeviceProperties* device = vulkanDevice(adapter);
            if (!device)
                return D3DERR_INVALIDCALL;
            *identifier = vulkan::adapterIdentifier(*device);
            return D3D_OK;
        }
        *identifier = {};
        std::memcpy(identifier->Driver, driverName, sizeof driverName);
        std::memcpy(identifier->Description, description, sizeof description);
        identifier->DriverVersion.HighPart = static_cast<LONG>(versionHalf(VEXIL_VERSION_MAJOR, VEXIL_VERSION_MINOR));
        identifier->DriverVersion.LowPart = versionHalf(VEXIL_VERSION_PATCH, VEXIL_VERSION_TWEAK);
        identifier->DeviceIdentifier = deviceIdentifier;
        // No certification, whether or not the caller asked for the level.
        identifier->WHQLLevel = 0;
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (adapter >= softwareAdapterCount)
            // A Vulkan device drives no desktop that we know of.
            return vulkanDevice(adapter) ? D3DERR_NOTAVAILABLE : D3DERR_INVALIDCALL;
        return desktopDisplayMode(mode);
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override
    {
        if (type != D3DDEVTYPE_HAL || !caps)
            return D3DERR_INVALIDCALL;
        if (adapter >= softwareAdapterCount) {
            const vulkan::DeviceProperties* device = vulkanDevice(adapter);
            if (!device)
                return D3DERR_INVALIDCALL;
            *caps = vulkan::adapterCaps(*device, adapter);
            return D3D_OK;
        }
        *caps = softwareDeviceCaps(adapter);
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override
    {
        // Every adapter offers the HAL type only, as GetDeviceCaps answers.
        if (type != D3DDEVTYPE_HAL)
            return D3DERR_INVALIDCALL;
        // Vulkan adapters are described, not driven: all drawing is the software device's.
        if (adapter >= softwareAdapterCount && vulkanDevice(adapter))
            return D3DERR_NOTAVAILABLE;
        return createSoftwareDevice(this, adapter, type, focusWindow, behaviorFlags, parameters, device);
    }

private:
    const vulkan::DeviceProperties* vulkanDevice(UINT adapter)
    {
        return vulkanAdapters_.device(adapter - softwareAdapterCount);
    }

    vulkan::AdapterList vulkanAdapters_;
};

}  // namespace

IDirect3D8* createDirect3DWithDevices(UINT sdkVersion, vulkan::DeviceSource source)
{
    if (sdkVersion != D3D_SDK_VERSION_8_0 && sdkVersion != D3D_SDK_VERSION_8_1)
        return nullptr;
    return new SoftwareDirect3D(std::move(source));
}

IDirect3D8* createSoftwareDirect3D(UINT sdkVersion)
{
    return createDirect3DWithDevices(sdkVersion, vulkan::enumerateDevices);
}

}  // namespace vexil::d3d
