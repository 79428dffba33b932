/*
 * Builds a PCI device's folder name from its bus address and reads three hexadecimal attributes
 * there. readPciIdentity checks the address through pciFolderName before it forms any path, then
 * reads each file with readHex. Failures come back as nullopt, not as partial data.
 */
#include "pci_sysfs.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

namespace vexil::d3d::vulkan {
namespace {

// One sysfs attribute: a single line "0x" and hex digits, no more than `max`.
std::optional<std::uint32_t> readHex(const std::filesystem::path& file, std::uint32_t max)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    // Allows one to eight digits after the prefix, as many as 32 bits hold.
    if (line.size() < 3 || line.size() > 10 || line[0] != '0' || (line[1] != 'x' && line[1] != 'X'))
        return std::nullopt;
    std::uint32_t value = 0;
    const char* first = line.data() + 2;
    const char* last = line.data() + line.size();
    const auto [end, error] = std::from_chars(first, last, value, 16);
    // from_chars stops at the first character that is no digit, so `end` must reach `last`:
    // "0x10zz" is refused, not read as 0x10.
    if (error != std::errc{} || end != last || value > max)
        return std::nullopt;
    return value;
}

}  // namespace

const std::filesystem::path& pciDevicesFolder()
{
    static const std::filesystem::path folder = "/sys/bus/pci/devices";
    return folder;
}

std::optional<std::string> pciFolderName(const PciAddress& address)
{
    // These ranges also fix the name's length at 12 characters, which fits the buffer below.
    if (address.domain > 0xFFFF || address.bus > 0xFF || address.device > 0x1F || address.function > 0x7)
        return std::nullopt;
    char name[16];
    std::snprintf(name, sizeof name, "%04x:%02x:%02x.%x", unsigned(address.domain), unsigned(address.bus),
                  unsigned(address.device), unsigned(address.function));
    return std::string(name);
}

std::optional<PciIdentity> readPciIdentity(const std::filesystem::path& devicesFolder, const PciAddress& address)
{
    const auto name = pciFolderName(address);
    if (!name)
        return std::nullopt;
    const std::filesystem::path folder = devicesFolder / *name;
    const auto vendor = readHex(folder / "subsystem_vendor", 0xFFFF);
    const auto device = readHex(folder / "subsystem_device", 0xFFFF);
    const auto revision = readHex(folder / "revision", 0xFF);
    // All or nothing: one unreadable attribute discards the other two.
    if (!vendor || !device || !revision)
        return std::nullopt;
    return PciIdentity{static_cast<std::uint16_t>(*vendor), static_cast<std::uint16_t>(*device),
                       static_cast<std::uint8_t>(*revision)};
}

}  // namespace vexil::d3d::vulkan
