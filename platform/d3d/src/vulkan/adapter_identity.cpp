/*
 * Turns a device's names, IDs, packed driver version and UUID into a D3DADAPTER_IDENTIFIER8.
 * adapterIdentifier starts from a zeroed record and fills it through the helpers. The version
 * passes through packingOf, which picks the bit layout, and driverVersionParts, which splits the
 * number by it.
 */
#include "adapter_identity.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vexil::d3d::vulkan {
namespace {

enum class VersionPacking { Vulkan, Nvidia, IntelWindows };

VersionPacking packingOf(const DeviceProperties& device)
{
    if (device.driverId == driverIdNvidiaProprietary)
        return VersionPacking::Nvidia;
    if (device.driverId == driverIdIntelProprietaryWindows)
        return VersionPacking::IntelWindows;
    // Only an unknown driver ID falls back to the vendor: another driver for the same hardware,
    // with its own ID, keeps Vulkan's packing.
    if (device.driverId == 0 && device.vendorId == vendorNvidia)
        return VersionPacking::Nvidia;
    return VersionPacking::Vulkan;
}

// Cuts instead of wrapping: a plain cast would turn 65536 into 0.
std::uint16_t part(std::uint32_t value)
{
    // Only Intel's 18-bit major number can exceed a part; no driver has come near it.
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, 0xFFFF));
}

// Copies text into a fixed field, cut so that the field stays zero-terminated.
template <std::size_t N>
void copyText(char (&field)[N], std::string_view text)
{
    const std::size_t length = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace

std::array<std::uint16_t, 4> driverVersionParts(const DeviceProperties& device)
{
    const std::uint32_t v = device.driverVersion;
    switch (packingOf(device)) {
    case VersionPacking::Nvidia:
        return {part(v >> 22), part((v >> 14) & 0xFF), part((v >> 6) & 0xFF), part(v & 0x3F)};
    case VersionPacking::IntelWindows:
        return {part(v >> 14), part(v & 0x3FFF), 0, 0};
    case VersionPacking::Vulkan:
        return {part(v >> 22), part((v >> 12) & 0x3FF), part(v & 0xFFF), 0};
    }
    return {};
}

GUID guidFromUuid(const std::array<std::uint8_t, 16>& uuid)
{
    GUID guid{};
    // Widened before shifting, since a byte of 0x80 or more shifted by 24 would not fit an int.
    // Bytes 12 34 56 78 give 0x12345678 on any host.
    guid.Data1 = std::uint32_t(uuid[0]) << 24 | std::uint32_t(uuid[1]) << 16 | std::uint32_t(uuid[2]) << 8 | uuid[3];
    guid.Data2 = static_cast<std::uint16_t>(uuid[4] << 8 | uuid[5]);
    guid.Data3 = static_cast<std::uint16_t>(uuid[6] << 8 | uuid[7]);
    std::copy(uuid.begin() + 8, uuid.end(), guid.Data4);
    return guid;
}

D3DADAPTER_IDENTIFIER8 adapterIdentifier(const DeviceProperties& device)
{
    D3DADAPTER_IDENTIFIER8 id{};
    copyText(id.Driver, device.driverName);
    copyText(id.Description, device.deviceName);

    const auto parts = driverVersionParts(device);
    // 535 and 104 give 0x02170068.
    id.DriverVersion.HighPart = static_cast<LONG>(DWORD(parts[0]) << 16 | parts[1]);
    id.DriverVersion.LowPart = DWORD(parts[2]) << 16 | parts[3];

    id.VendorId = device.vendorId;
    id.DeviceId = device.deviceId;
    // Without PCI data both fields stay 0.
    if (device.pci) {
        // As Windows forms it: the subsystem's device ID high, its vendor ID low.
        id.SubSysId = DWORD(device.pci->subsystemDevice) << 16 | device.pci->subsystemVendor;
        id.Revision = device.pci->revision;
    }
    id.DeviceIdentifier = guidFromUuid(device.deviceUuid);
    id.WHQLLevel = 0;
    return id;
}

}  // namespace vexil::d3d::vulkan
