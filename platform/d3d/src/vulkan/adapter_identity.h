#pragma once

// The Direct3D 8 identity of a Vulkan device: every field from the driver, none invented.

#include "device_properties.h"

#include <vexil/d3d/caps.h>

#include <array>
#include <cstdint>

namespace vexil::d3d::vulkan {

// The driver version in the four 16-bit parts of DriverVersion, high part first, decoded by the
// convention of the driver's vendor:
// - NVIDIA's own driver: 10, 8, 8 and 6 bits (e.g. 535.104.5.0);
// - Intel's Windows driver: 18 and 14 bits (e.g. 101.4502), then 0.0;
// - every other driver (Mesa's among them): Vulkan's own packing of 10, 10 and 12 bits, then 0.
// The driver ID decides where the driver gives it; otherwise only NVIDIA's vendor ID is taken as
// NVIDIA's packing (Intel's Linux drivers pack the Vulkan way).
std::array<std::uint16_t, 4> driverVersionParts(const DeviceProperties& device);

D3DADAPTER_IDENTIFIER8 adapterIdentifier(const DeviceProperties& device);

// The device UUID as a GUID whose usual text is the UUID's text: the first three groups read
// most significant byte first, the last eight bytes in order.
GUID guidFromUuid(const std::array<std::uint8_t, 16>& uuid);

}  // namespace vexil::d3d::vulkan
