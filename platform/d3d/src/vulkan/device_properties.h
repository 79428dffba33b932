#pragma once

// One Vulkan physical device as its driver describes it: the few properties, limits, features and
// format facts that the Direct3D object turns into an adapter's identity and caps. Plain data, so
// tests can hand the Direct3D object a table of devices without any Vulkan on the machine.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vexil::d3d::vulkan {

// Vendor and driver IDs whose driver version is not packed the way Vulkan packs its own versions.
constexpr std::uint32_t vendorNvidia = 0x10DE;
constexpr std::uint32_t vendorIntel = 0x8086;
constexpr std::uint32_t driverIdNvidiaProprietary = 4;        // VK_DRIVER_ID_NVIDIA_PROPRIETARY
constexpr std::uint32_t driverIdIntelProprietaryWindows = 5;  // VK_DRIVER_ID_INTEL_PROPRIETARY_WINDOWS

// The identity a PCI device gives in sysfs beyond what Vulkan reports.
struct PciIdentity {
    std::uint16_t subsystemVendor = 0;
    std::uint16_t subsystemDevice = 0;
    std::uint8_t revision = 0;
};

struct DeviceLimits {
    std::uint32_t maxImageDimension2D = 0;
    std::uint32_t maxImageDimension3D = 0;
    std::uint32_t maxPerStageDescriptorSampledImages = 0;
    std::uint32_t maxUniformBufferRange = 0;
    std::uint32_t maxVertexInputBindings = 0;
    std::uint32_t maxVertexInputBindingStride = 0;
    std::uint32_t maxDrawIndexedIndexValue = 0;
    std::uint32_t maxClipDistances = 0;
    float maxSamplerAnisotropy = 1.0f;
    std::array<float, 2> viewportBoundsRange{};
    std::array<float, 2> pointSizeRange{1.0f, 1.0f};
};

// The optional features that change a Direct3D 8 cap.
struct DeviceFeatures {
    bool samplerAnisotropy = false;
    bool largePoints = false;
    bool shaderClipDistance = false;
    bool samplerMirrorClampToEdge = false;  // Vulkan 1.2 feature, or its extension
};

// Format support, from the optimal-tiling features of the formats Direct3D 8 programs use most.
struct FormatSupport {
    bool bgra8SampledLinear = false;  // B8G8R8A8_UNORM: sampled image, linear filter
    bool bgra8BlendedTarget = false;  // B8G8R8A8_UNORM: colour attachment with blending
    bool depth16 = false;             // D16_UNORM: depth attachment
    bool depthStencil = false;        // D24_UNORM_S8_UINT or D32_SFLOAT_S8_UINT: depth-stencil attachment
};

struct DeviceProperties {
    std::string deviceName;
    std::string driverName;           // empty where the driver has no driver properties (before 1.2)
    std::uint32_t driverId = 0;       // VkDriverId; 0 where unknown
    std::uint32_t driverVersion = 0;  // packed by the vendor's convention
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
    std::array<std::uint8_t, 16> deviceUuid{};
    std::optional<PciIdentity> pci;  // where the driver gives its PCI address and sysfs has it
    DeviceLimits limits;
    DeviceFeatures features;
    FormatSupport formats;
};

}  // namespace vexil::d3d::vulkan
