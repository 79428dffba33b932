#pragma once

// The Vulkan devices behind adapters 1 to n, asked for once, at the first call that needs them,
// so a program that only ever uses adapter 0 never loads Vulkan.

#include "device_properties.h"

#include <vexil/d3d/d3d8.h>

#include <functional>
#include <optional>
#include <vector>

namespace vexil::d3d::vulkan {

// Where the devices come from: the machine's Vulkan loader, or a test's table.
using DeviceSource = std::function<std::vector<DeviceProperties>()>;

class AdapterList {
public:
    explicit AdapterList(DeviceSource source) : source_(std::move(source)) {}

    UINT count();
    // The device at `index` (0 for the first Vulkan device); nullptr past the end.
    const DeviceProperties* device(UINT index);

private:
    const std::vector<DeviceProperties>& devices();

    DeviceSource source_;
    std::optional<std::vector<DeviceProperties>> devices_;
};

}  // namespace vexil::d3d::vulkan

namespace vexil::d3d {

// The Direct3D object with its Vulkan adapters taken from `source` (createSoftwareDirect3D passes
// the machine's loader); nullptr for SDK versions other than 120 and 220.
IDirect3D8* createDirect3DWithDevices(UINT sdkVersion, vulkan::DeviceSource source);

}  // namespace vexil::d3d
