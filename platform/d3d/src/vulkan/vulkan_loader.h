#pragma once

// The machine's Vulkan devices, through the Vulkan loader opened at run time.

#include "device_properties.h"

#include <vector>

namespace vexil::d3d::vulkan {

// Opens "libvulkan.so.1", creates an instance without layers or extensions for the API version
// the loader supports, describes each physical device in the order Vulkan lists them, and closes
// everything again. No loader, no driver or any failure on the way: an empty list. Prints nothing.
std::vector<DeviceProperties> enumerateDevices();

}  // namespace vexil::d3d::vulkan
