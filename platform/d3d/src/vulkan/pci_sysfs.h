#pragma once

// The subsystem and revision of a PCI device, read from the kernel's sysfs. Vulkan gives only the
// device's bus address (VK_EXT_pci_bus_info); these two identity fields live with the device.

#include "device_properties.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vexil::d3d::vulkan {

struct PciAddress {
    std::uint32_t domain = 0;
    std::uint32_t bus = 0;
    std::uint32_t device = 0;
    std::uint32_t function = 0;
};

// Where the kernel lists PCI devices, one folder per address.
const std::filesystem::path& pciDevicesFolder();

// The device folder's name, e.g. "0000:01:00.0"; nullopt for a value outside PCI's ranges, so
// that nothing but a well-formed address ever becomes part of a path.
std::optional<std::string> pciFolderName(const PciAddress& address);

// Reads "subsystem_vendor", "subsystem_device" and "revision" (hexadecimal, "0x" first) from the
// device's folder under `devicesFolder`; nullopt when any is missing or malformed.
std::optional<PciIdentity> readPciIdentity(const std::filesystem::path& devicesFolder, const PciAddress& address);

}  // namespace vexil::d3d::vulkan
