#pragma once

// The Direct3D 8 HAL caps of a Vulkan device, the way a Direct3D 8 implementation over Vulkan
// exposes them: limits, features and format support where Vulkan states them, and for the rest
// what every Vulkan device does (fixed-function work runs as shaders there) or, where Vulkan says
// nothing, what a Direct3D 8 driver of such hardware reports.

#include "device_properties.h"

#include <vexil/d3d/caps.h>

#include <span>
#include <string_view>

namespace vexil::d3d::vulkan {

// One row of the mapping: a caps field, where its value comes from, and how it is set.
struct CapsRow {
    std::string_view field;
    std::string_view source;
    void (*fill)(const DeviceProperties& device, D3DCAPS8& caps);
};

// Every field of the record, in the record's order; the README's table lists the same rows.
std::span<const CapsRow> capsMapping();

D3DCAPS8 adapterCaps(const DeviceProperties& device, UINT adapterOrdinal);

}  // namespace vexil::d3d::vulkan
