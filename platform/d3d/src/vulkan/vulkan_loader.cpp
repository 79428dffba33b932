/*
 * Lists the machine's Vulkan devices as plain DeviceProperties records. It opens the Vulkan loader
 * at run time, picks an instance version, creates a short-lived instance and queries each physical
 * device through function pointers looked up by name. Newer queries are used only where instance
 * and device both allow them, and fields they would fill otherwise keep their defaults. The
 * library must outlive the instance, and the instance every device handle, while the returned
 * records own their data and survive both. A missing loader or an unusable instance gives an empty
 * list.
 */
#include "vulkan_loader.h"

#include "pci_sysfs.h"

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan_core.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <link.h>
#endif

namespace vexil::d3d::vulkan {
namespace {

// Owns the dlopen handle of the Vulkan loader. Function pointers obtained through it lead into the
// library, so it must stay open until the last of them has been called.
class LoaderLibrary {
public:
    // Opened by name at run time, so the program also starts on a machine without Vulkan; the
    // handle is then null and entryPoint returns nullptr.
    LoaderLibrary() : handle_(dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL)) {}
    ~LoaderLibrary()
    {
        if (handle_)
            dlclose(handle_);
    }
    // A copy would close the same handle a second time.
    LoaderLibrary(const LoaderLibrary&) = delete;
    LoaderLibrary& operator=(const LoaderLibrary&) = delete;

    PFN_vkGetInstanceProcAddr entryPoint() const
    {
        return handle_ ? reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(handle_, "vkGetInstanceProcAddr")) : nullptr;
    }

private:
    void* handle_;
};

// The instance-level calls used here, looked up once the instance exists.
struct InstanceCalls {
    PFN_vkDestroyInstance destroyInstance = nullptr;
    PFN_vkEnumeratePhysicalDevices enumeratePhysicalDevices = nullptr;
    PFN_vkGetPhysicalDeviceProperties getProperties = nullptr;
    // This call and getFeatures2 stay null below instance version 1.1, so test them before use.
    PFN_vkGetPhysicalDeviceProperties2 getProperties2 = nullptr;
    PFN_vkGetPhysicalDeviceFeatures getFeatures = nullptr;
    PFN_vkGetPhysicalDeviceFeatures2 getFeatures2 = nullptr;
    PFN_vkGetPhysicalDeviceFormatProperties getFormatProperties = nullptr;
    PFN_vkEnumerateDeviceExtensionProperties enumerateDeviceExtensions = nullptr;

    bool complete() const
    {
        // The two optional calls are left out on purpose: requiring them would reject every 1.0
        // instance.
        return destroyInstance && enumeratePhysicalDevices && getProperties && getFeatures && getFormatProperties &&
               enumerateDeviceExtensions;
    }
};

// The caller must name the type that matches the string, as the cast checks nothing. A null
// instance is for the calls that exist before any instance does; a name that isn't found gives a
// null pointer.
template <class Call>
Call lookUp(PFN_vkGetInstanceProcAddr getProcAddr, VkInstance instance, const char* name)
{
    return reinterpret_cast<Call>(getProcAddr(instance, name));
}

#if defined(__SANITIZE_ADDRESS__)
// Some Vulkan drivers (Mesa's CPU device among them) leave allocations behind when the loader
// unloads them at vkDestroyInstance. LeakSanitizer looks at exit, when the driver is gone, and
// reports them with no module to name or suppress. In sanitizer builds every library loaded while
// the instance lives stays loaded, so what a driver holds stays reachable and only our own leaks
// are reported.
void keepLoadedLibraries()
{
    std::vector<std::string> names;
    // Names are gathered first and the libraries reopened after the walk, so the list isn't
    // touched while it is being iterated.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* list) {
            // The main program is reported with an empty name and needs no pinning.
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(list)->emplace_back(info->dlpi_name);
            // Zero continues the walk; any other value would end it.
            return 0;
        },
        &names);
    // RTLD_NOLOAD loads nothing new, it only finds what is already present, and RTLD_NODELETE then
    // keeps that library in memory through later dlclose calls.
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

// Owns a VkInstance and the calls looked up from it. The constructor reports no error, so check
// usable() before handle() or calls().
class Instance {
public:
    Instance(PFN_vkGetInstanceProcAddr getProcAddr, std::uint32_t apiVersion)
    {
        auto create = lookUp<PFN_vkCreateInstance>(getProcAddr, nullptr, "vkCreateInstance");
        if (!create)
            return;
        VkApplicationInfo app{};
        app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
        app.pApplicationName = "Vexil tool set";
        app.apiVersion = apiVersion;
        VkInstanceCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        info.pApplicationInfo = &app;
        // The handle is reset on failure so that usable() and the destructor can rely on the null
        // test.
        if (create(&info, nullptr, &instance_) != VK_SUCCESS) {
            instance_ = VK_NULL_HANDLE;
            return;
        }
        calls_.destroyInstance = lookUp<PFN_vkDestroyInstance>(getProcAddr, instance_, "vkDestroyInstance");
        calls_.enumeratePhysicalDevices =
            lookUp<PFN_vkEnumeratePhysicalDevices>(getProcAddr, instance_, "vkEnumeratePhysicalDevices");
        calls_.getProperties =
            lookUp<PFN_vkGetPhysicalDeviceProperties>(getProcAddr, instance_, "vkGetPhysicalDeviceProperties");
        calls_.getFeatures =
            lookUp<PFN_vkGetPhysicalDeviceFeatures>(getProcAddr, instance_, "vkGetPhysicalDeviceFeatures");
        calls_.getFormatProperties = lookUp<PFN_vkGetPhysicalDeviceFormatProperties>(
            getProcAddr, instance_, "vkGetPhysicalDeviceFormatProperties");
        calls_.enumerateDeviceExtensions = lookUp<PFN_vkEnumerateDeviceExtensionProperties>(
            getProcAddr, instance_, "vkEnumerateDeviceExtensionProperties");
        // These two became core calls in 1.1; on a 1.0 instance they stay null and describe skips
        // the queries.
        if (apiVersion >= VK_API_VERSION_1_1) {
            calls_.getProperties2 =
                lookUp<PFN_vkGetPhysicalDeviceProperties2>(getProcAddr, instance_, "vkGetPhysicalDeviceProperties2");
            calls_.getFeatures2 =
                lookUp<PFN_vkGetPhysicalDeviceFeatures2>(getProcAddr, instance_, "vkGetPhysicalDeviceFeatures2");
        }
    }
    ~Instance()
    {
#if defined(__SANITIZE_ADDRESS__)
        // Has to run before the instance is destroyed, while the drivers are still loaded and can
        // be found.
        if (instance_ != VK_NULL_HANDLE)
            keepLoadedLibraries();
#endif
        // The instance may exist although this lookup failed, so both are tested.
        if (instance_ != VK_NULL_HANDLE && calls_.destroyInstance)
            calls_.destroyInstance(instance_, nullptr);
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool usable() const
    {
        return instance_ != VK_NULL_HANDLE && calls_.complete();
    }
    VkInstance handle() const
    {
        return instance_;
    }
    const InstanceCalls& calls() const
    {
        return calls_;
    }

private:
    VkInstance instance_ = VK_NULL_HANDLE;
    InstanceCalls calls_;
};

// Asks for the count, then for the handles. VK_INCOMPLETE means that more devices appeared between
// the two calls, so the pair is repeated with a new count. Errors give an empty list.
std::vector<VkPhysicalDevice> physicalDevices(const Instance& instance)
{
    std::vector<VkPhysicalDevice> devices;
    VkResult result;
    do {
        std::uint32_t count = 0;
        if (instance.calls().enumeratePhysicalDevices(instance.handle(), &count, nullptr) != VK_SUCCESS)
            return {};
        devices.resize(count);
        result = instance.calls().enumeratePhysicalDevices(instance.handle(), &count, devices.data());
        // The second call writes back how many handles it filled in, which may be fewer than
        // counted, so the unused tail is cut off.
        devices.resize(count);
    } while (result == VK_INCOMPLETE);
    return result == VK_SUCCESS ? devices : std::vector<VkPhysicalDevice>{};
}

struct DeviceExtensions {
    bool driverProperties = false;
    bool pciBusInfo = false;
    bool samplerMirrorClampToEdge = false;
};

// Uses the same count-then-fill loop as physicalDevices, then notes the three extensions that
// describe cares about. If the count can't be had, all flags stay false and the device is treated
// as having none of them.
DeviceExtensions deviceExtensions(const Instance& instance, VkPhysicalDevice device)
{
    std::vector<VkExtensionProperties> list;
    VkResult result;
    do {
        std::uint32_t count = 0;
        if (instance.calls().enumerateDeviceExtensions(device, nullptr, &count, nullptr) != VK_SUCCESS)
            return {};
        list.resize(count);
        result = instance.calls().enumerateDeviceExtensions(device, nullptr, &count, list.data());
        list.resize(count);
    } while (result == VK_INCOMPLETE);

    DeviceExtensions found;
    for (const VkExtensionProperties& extension : list) {
        // The name is a fixed array, so the search for its end is bounded by the array's size.
        const std::string_view name(extension.extensionName,
                                    strnlen(extension.extensionName, VK_MAX_EXTENSION_NAME_SIZE));
        // Or-ing keeps a match found earlier in the list; plain assignment would let the next name
        // erase it.
        found.driverProperties |= name == VK_KHR_DRIVER_PROPERTIES_EXTENSION_NAME;
        found.pciBusInfo |= name == VK_EXT_PCI_BUS_INFO_EXTENSION_NAME;
        found.samplerMirrorClampToEdge |= name == VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME;
    }
    return found;
}

// Copies a fixed-size character array up to its terminator, or whole if it has none, so reading
// never runs past the capacity.
std::string fixedText(const char* text, std::size_t capacity)
{
    return std::string(text, strnlen(text, capacity));
}

bool formatHas(const Instance& instance, VkPhysicalDevice device, VkFormat format, VkFormatFeatureFlags wanted)
{
    VkFormatProperties properties{};
    instance.calls().getFormatProperties(device, format, &properties);
    // All wanted bits must be present: a format that can be sampled but not linearly filtered
    // fails a request for both. Only optimal tiling counts, not linear.
    return (properties.optimalTilingFeatures & wanted) == wanted;
}

// Fills one record in stages: basic properties and limits, then the extended properties, features
// and format support. Needs a usable instance, since the required calls aren't tested again here.
DeviceProperties describe(const Instance& instance, std::uint32_t instanceVersion, VkPhysicalDevice device)
{
    const InstanceCalls& calls = instance.calls();
    VkPhysicalDeviceProperties base{};
    calls.getProperties(device, &base);
    const DeviceExtensions extensions = deviceExtensions(instance, device);
    // Newer queries need both the instance and the device at that version.
    const std::uint32_t version = std::min(instanceVersion, base.apiVersion);

    DeviceProperties d;
    d.deviceName = fixedText(base.deviceName, VK_MAX_PHYSICAL_DEVICE_NAME_SIZE);
    d.driverVersion = base.driverVersion;
    d.vendorId = base.vendorID;
    d.deviceId = base.deviceID;

    const VkPhysicalDeviceLimits& limits = base.limits;
    d.limits.maxImageDimension2D = limits.maxImageDimension2D;
    d.limits.maxImageDimension3D = limits.maxImageDimension3D;
    d.limits.maxPerStageDescriptorSampledImages = limits.maxPerStageDescriptorSampledImages;
    d.limits.maxUniformBufferRange = limits.maxUniformBufferRange;
    d.limits.maxVertexInputBindings = limits.maxVertexInputBindings;
    d.limits.maxVertexInputBindingStride = limits.maxVertexInputBindingStride;
    d.limits.maxDrawIndexedIndexValue = limits.maxDrawIndexedIndexValue;
    d.limits.maxClipDistances = limits.maxClipDistances;
    d.limits.maxSamplerAnisotropy = limits.maxSamplerAnisotropy;
    d.limits.viewportBoundsRange = {limits.viewportBoundsRange[0], limits.viewportBoundsRange[1]};
    d.limits.pointSizeRange = {limits.pointSizeRange[0], limits.pointSizeRange[1]};

    // Without this block the UUID stays zero, the driver name empty, the driver ID 0 and the PCI
    // identity unset.
    if (calls.getProperties2 && version >= VK_API_VERSION_1_1) {
        VkPhysicalDeviceProperties2 properties{};
        properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
        VkPhysicalDeviceIDProperties id{};
        id.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES;
        // Extra structures hang on a linked list through pNext, each new one put at the front.
        // With everything supported the chain runs pci, driver, id. The structures are locals, so
        // they must stay in scope until the query returns.
        properties.pNext = &id;
        VkPhysicalDeviceDriverProperties driver{};
        driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES;
        // Driver properties are core from 1.2 and an extension before that. Where neither applies,
        // the structure is left off the chain and its fields are not read.
        const bool hasDriver = version >= VK_API_VERSION_1_2 || extensions.driverProperties;
        if (hasDriver) {
            driver.pNext = properties.pNext;
            properties.pNext = &driver;
        }
        VkPhysicalDevicePCIBusInfoPropertiesEXT pci{};
        pci.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PCI_BUS_INFO_PROPERTIES_EXT;
        if (extensions.pciBusInfo) {
            pci.pNext = properties.pNext;
            properties.pNext = &pci;
        }
        // One call fills every structure in the chain, so all linking has to be finished by now.
        calls.getProperties2(device, &properties);

        std::copy(std::begin(id.deviceUUID), std::end(id.deviceUUID), d.deviceUuid.begin());
        if (hasDriver) {
            d.driverName = fixedText(driver.driverName, VK_MAX_DRIVER_NAME_SIZE);
            d.driverId = static_cast<std::uint32_t>(driver.driverID);
        }
        // Vulkan gives just the address; the identity is read from the device's sysfs folder, and
        // d.pci stays empty if that fails.
        if (extensions.pciBusInfo)
            d.pci = readPciIdentity(pciDevicesFolder(),
                                    PciAddress{pci.pciDomain, pci.pciBus, pci.pciDevice, pci.pciFunction});
    }

    VkPhysicalDeviceFeatures features{};
    calls.getFeatures(device, &features);
    d.features.samplerAnisotropy = features.samplerAnisotropy == VK_TRUE;
    d.features.largePoints = features.largePoints == VK_TRUE;
    d.features.shaderClipDistance = features.shaderClipDistance == VK_TRUE;
    // A device offering the extension counts as supporting this mode; the 1.2 feature bit below
    // can add support but not take it away.
    d.features.samplerMirrorClampToEdge = extensions.samplerMirrorClampToEdge;
    // The pointer alone isn't enough: it is already set for a 1.1 instance, but the structure
    // chained here exists only from 1.2.
    if (calls.getFeatures2 && version >= VK_API_VERSION_1_2) {
        VkPhysicalDeviceVulkan12Features features12{};
        features12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
        VkPhysicalDeviceFeatures2 features2{};
        features2.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
        features2.pNext = &features12;
        calls.getFeatures2(device, &features2);
        d.features.samplerMirrorClampToEdge |= features12.samplerMirrorClampToEdge == VK_TRUE;
    }

    d.formats.bgra8SampledLinear =
        formatHas(instance, device, VK_FORMAT_B8G8R8A8_UNORM,
                  VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT);
    d.formats.bgra8BlendedTarget =
        formatHas(instance, device, VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT);
    d.formats.depth16 =
        formatHas(instance, device, VK_FORMAT_D16_UNORM, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT);
    // Either format will do, and the second is queried only when the first lacks support.
    d.formats.depthStencil =
        formatHas(instance, device, VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) ||
        formatHas(instance, device, VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT);
    return d;
}

// The version to ask for: what the loader supports, without its patch number, and no newer than
// the calls used here need. Asking more than a 1.0 loader knows fails instance creation.
std::uint32_t instanceVersion(PFN_vkGetInstanceProcAddr getProcAddr)
{
    // Assumed when the loader lacks vkEnumerateInstanceVersion, which 1.0 loaders do not have, or
    // when that call fails.
    std::uint32_t loader = VK_API_VERSION_1_0;
    if (auto enumerateVersion =
            lookUp<PFN_vkEnumerateInstanceVersion>(getProcAddr, nullptr, "vkEnumerateInstanceVersion"))
        if (enumerateVersion(&loader) != VK_SUCCESS)
            loader = VK_API_VERSION_1_0;
    // Clearing the patch number makes the result comparable to the plain version constants: a 1.1
    // loader at patch 5 gives 1.1.0, and anything newer than 1.2 is capped at 1.2 by the min
    // below.
    const std::uint32_t supported =
        VK_MAKE_API_VERSION(0, VK_API_VERSION_MAJOR(loader), VK_API_VERSION_MINOR(loader), 0);
    return std::min(supported, VK_API_VERSION_1_2);
}

}  // namespace

std::vector<DeviceProperties> enumerateDevices()
{
    // Declared before the instance and therefore destroyed after it; the other way round,
    // vkDestroyInstance would be called in a library already closed.
    const LoaderLibrary library;
    const PFN_vkGetInstanceProcAddr getProcAddr = library.entryPoint();
    if (!getProcAddr)
        return {};
    // The same version goes to the instance and to describe, so no device is queried beyond what
    // the instance was created for.
    const std::uint32_t version = instanceVersion(getProcAddr);
    const Instance instance(getProcAddr, version);
    if (!instance.usable())
        return {};

    std::vector<DeviceProperties> devices;
    // Records keep the order in which Vulkan lists the devices.
    for (VkPhysicalDevice device : physicalDevices(instance))
        devices.push_back(describe(instance, version, device));
    return devices;
}

}  // namespace vexil::d3d::vulkan
