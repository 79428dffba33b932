// A real run on this machine's Vulkan devices: the report's adapters after the first must say
// what the Vulkan API itself says of each device, asked here directly, not through the Direct3D
// object. Skips where there is no Vulkan loader or no device.

#include "report_test_support.h"

#include "report_driver.h"
#include "report_writer.h"

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan_core.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace vexil::adaptersheet {
namespace {

// Holds copies only, since the instance and the loader the values came from are gone by the time
// listVulkanDevices returns.
struct VulkanDevice {
    std::string name;
    bool described = false;  // driver name and UUID read (Vulkan 1.2)
    std::string driverName;
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
    std::uint8_t uuid[VK_UUID_SIZE]{};
    std::uint32_t maxImageDimension2D = 0;
    std::uint32_t maxImageDimension3D = 0;
    float viewportBounds[2]{};
    std::uint32_t maxDrawIndexedIndexValue = 0;
};

// What Vulkan lists, or a reason why there is nothing to compare.
struct VulkanListing {
    std::vector<VulkanDevice> devices;
    // Filled on each path that leaves devices empty, and empty otherwise; the tests print it as
    // their reason for skipping.
    std::string absent;
};

// Opens the loader by hand, creates an instance, copies what the test compares from each physical
// device, and tears everything down again. A missing loader, driver or device is an answer in
// absent, not a test failure.
VulkanListing listVulkanDevices()
{
    VulkanListing listing;
    void* library = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        listing.absent = "no Vulkan loader (libvulkan.so.1)";
        return listing;
    }
    // VK_NO_PROTOTYPES leaves no Vulkan functions to link against, so this one symbol is looked up
    // in the library and the others are asked of it.
    auto getProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"));
    // Without getProc every lookup gives null, which the check on createInstance below turns into
    // "no Vulkan driver".
    auto get = [&](VkInstance instance, const char* name) { return getProc ? getProc(instance, name) : nullptr; };
    // A Vulkan 1.0 loader does not have this function. The lookup is then null and loaderVersion
    // stays at 1.0.
    auto enumerateVersion =
        reinterpret_cast<PFN_vkEnumerateInstanceVersion>(get(nullptr, "vkEnumerateInstanceVersion"));
    std::uint32_t loaderVersion = VK_API_VERSION_1_0;
    if (enumerateVersion)
        enumerateVersion(&loaderVersion);

    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    // A 1.0 implementation may refuse an instance that asks for a higher version, so 1.2 is
    // requested only where the loader reports it. A 1.1 loader is asked for 1.0.
    app.apiVersion = loaderVersion >= VK_API_VERSION_1_2 ? VK_API_VERSION_1_2 : VK_API_VERSION_1_0;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    VkInstance instance = VK_NULL_HANDLE;
    auto createInstance = reinterpret_cast<PFN_vkCreateInstance>(get(nullptr, "vkCreateInstance"));
    if (!createInstance || createInstance(&info, nullptr, &instance) != VK_SUCCESS) {
        listing.absent = "no Vulkan driver";
        dlclose(library);
        return listing;
    }
    // These functions belong to an instance and are looked up with it, unlike the two above, which
    // must be found before one exists.
    auto destroyInstance = reinterpret_cast<PFN_vkDestroyInstance>(get(instance, "vkDestroyInstance"));
    auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(get(instance, "vkEnumeratePhysicalDevices"));
    auto properties =
        reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(get(instance, "vkGetPhysicalDeviceProperties"));
    auto properties2 =
        reinterpret_cast<PFN_vkGetPhysicalDeviceProperties2>(get(instance, "vkGetPhysicalDeviceProperties2"));

    // The usual Vulkan pair of calls: the first gives the count, the second fills the array and
    // writes back how many it stored. The resize drops handles that were not filled.
    std::uint32_t count = 0;
    enumerate(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> handles(count);
    enumerate(instance, &count, handles.data());
    handles.resize(count);
    for (VkPhysicalDevice handle : handles) {
        VkPhysicalDeviceProperties base{};
        properties(handle, &base);
        VulkanDevice device;
        device.name = base.deviceName;
        device.vendorId = base.vendorID;
        device.deviceId = base.deviceID;
        device.maxImageDimension2D = base.limits.maxImageDimension2D;
        device.maxImageDimension3D = base.limits.maxImageDimension3D;
        device.viewportBounds[0] = base.limits.viewportBoundsRange[0];
        device.viewportBounds[1] = base.limits.viewportBoundsRange[1];
        device.maxDrawIndexedIndexValue = base.limits.maxDrawIndexedIndexValue;
        // The instance and the device have versions of their own, and the driver properties are
        // core only from 1.2, so both must reach it. Otherwise described stays false and the test
        // leaves out the driver name and the UUID.
        if (properties2 && app.apiVersion >= VK_API_VERSION_1_2 && base.apiVersion >= VK_API_VERSION_1_2) {
            VkPhysicalDeviceDriverProperties driver{};
            driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES;
            VkPhysicalDeviceIDProperties id{};
            id.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES;
            // The structures form a chain, all to id to driver, so that the single call below
            // fills all three. Each sType tells Vulkan which structure it has reached.
            id.pNext = &driver;
            VkPhysicalDeviceProperties2 all{};
            all.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
            all.pNext = &id;
            properties2(handle, &all);
            device.described = true;
            device.driverName = driver.driverName;
            std::memcpy(device.uuid, id.deviceUUID, VK_UUID_SIZE);
        }
        listing.devices.push_back(device);
    }
    // The instance goes first: destroyInstance points into the library, which may be unmapped
    // after dlclose.
    destroyInstance(instance, nullptr);
    dlclose(library);
    if (listing.devices.empty())
        listing.absent = "no Vulkan device";
    return listing;
}

std::string cell(const std::string& text)
{
    return "<td>" + text + "</td>";
}

// Two decimals, as the report writes its reals: -32768 becomes "<td>-32768.00</td>".
std::string realCell(float value)
{
    // The longest float in this format has 39 digits before the point; with sign, point, two
    // decimals and the terminator that is 44 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    return cell(text);
}

// The UUID's text groups as the GUID's first three numbers, its last eight bytes as the fourth.
std::string uuidCell(const std::uint8_t (&u)[VK_UUID_SIZE])
{
    // Joins the bytes with the first as the highest: six zero bytes followed by 1 and 2 give 1 *
    // 256 + 2 = 258.
    unsigned long long data4 = 0;
    for (int i = 8; i < 16; ++i)
        data4 = data4 << 8 | u[i];
    std::ostringstream text;
    // The groups are decimal and unpadded, so bytes 0x12 0x34 appear as 4660. The casts keep the
    // top byte out of the sign bit of an int when it is shifted by 24.
    text << "{" << (std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | u[3]) << "-"
         << (u[4] << 8 | u[5]) << "-" << (u[6] << 8 | u[7]) << "-" << data4 << "}";
    return cell(text.str());
}

// The value cells of every row called `name`, one per adapter, in adapter order.
std::vector<std::string> cellsOf(const testing::ParsedReport& report, const std::string& name)
{
    // Each adapter's table repeats the same row names, so the position in the result is the
    // adapter's number. A name that is not in the report gives an empty vector.
    std::vector<std::string> cells;
    for (const testing::Row& row : report.values)
        if (row.name == name)
            cells.push_back(row.cell);
    return cells;
}

// Takes everything from the folder fixture: each test writes its DeviceCaps.html into a new empty
// folder.
class VulkanReportTest : public testing::ReportFolderTest {};

// Compares two independent routes to the same devices, the report and the direct listing. It
// relies on both naming the devices in the same order, since they are matched by position alone.
TEST_F(VulkanReportTest, AdaptersAfterTheFirstAreTheVulkanDevicesAsVulkanDescribesThem)
{
    // The report first: in sanitizer builds its enumeration keeps the drivers loaded, so the
    // direct listing after it does not unload a driver that leaves allocations behind.
    std::ostringstream console;
    ASSERT_EQ(runAdapterSheet(console, vexil::d3d::softwareDirect3D()), 0) << console.str();
    const VulkanListing vulkan = listVulkanDevices();
    if (vulkan.devices.empty())
        GTEST_SKIP() << vulkan.absent << ": the report has the software adapter alone";

    const auto lines = testing::reportLines();
    // The software adapter is always there and comes first. With two Vulkan devices there are
    // three adapters and 6 + 1053 * 3 = 3165 lines.
    const std::size_t adapters = 1 + vulkan.devices.size();
    ASSERT_EQ(lines.size(), 6 + 1053 * adapters);
    const auto report = testing::parseReport(lines);

    const auto descriptions = cellsOf(report, "Description");
    const auto drivers = cellsOf(report, "Driver");
    const auto vendors = cellsOf(report, "VendorId");
    const auto devices = cellsOf(report, "DeviceId");
    const auto identifiers = cellsOf(report, "DeviceIdentifier");
    const auto ordinals = cellsOf(report, "AdapterOrdinal");
    ASSERT_EQ(descriptions.size(), adapters);
    EXPECT_EQ(descriptions[0], cell("Vexil tool set software rasterizer"));

    for (std::size_t i = 0; i < vulkan.devices.size(); ++i) {
        const VulkanDevice& device = vulkan.devices[i];
        // Device 0 of the listing is adapter 1 of the report, because adapter 0 is the software
        // one.
        const std::size_t adapter = i + 1;
        SCOPED_TRACE("adapter " + std::to_string(adapter) + ": " + device.name);
        EXPECT_EQ(descriptions[adapter], cell(device.name));
        if (device.described) {
            EXPECT_EQ(drivers[adapter], cell(device.driverName));
            EXPECT_EQ(identifiers[adapter], uuidCell(device.uuid));
        }
        EXPECT_EQ(vendors[adapter], cell(std::to_string(device.vendorId)));
        EXPECT_EQ(devices[adapter], cell(std::to_string(device.deviceId)));
        EXPECT_EQ(ordinals[adapter], cell(std::to_string(adapter)));
        // Vulkan has one limit for both sides of a 2D image, so the width and height rows are held
        // to the same number.
        EXPECT_EQ(cellsOf(report, "MaxTextureWidth")[adapter], cell(std::to_string(device.maxImageDimension2D)));
        EXPECT_EQ(cellsOf(report, "MaxTextureHeight")[adapter], cell(std::to_string(device.maxImageDimension2D)));
        EXPECT_EQ(cellsOf(report, "MaxVolumeExtent")[adapter], cell(std::to_string(device.maxImageDimension3D)));
        EXPECT_EQ(cellsOf(report, "MaxVertexIndex")[adapter], cell(std::to_string(device.maxDrawIndexedIndexValue)));
        // The guard band's left and right edges come from the lower and upper end of Vulkan's
        // viewport bounds range.
        EXPECT_EQ(cellsOf(report, "GuardBandLeft")[adapter], realCell(device.viewportBounds[0]));
        EXPECT_EQ(cellsOf(report, "GuardBandRight")[adapter], realCell(device.viewportBounds[1]));
        EXPECT_EQ(cellsOf(report, "DeviceType")[adapter], cell("D3DDEVTYPE_HAL"));
        EXPECT_EQ(cellsOf(report, "WHQLLevel")[adapter], cell("Not certified"));
    }
}

// Uses the software adapter's block as the pattern for all the others, so a row that is missing,
// added or renamed for a Vulkan device shows up as a differing line that is not a value cell.
TEST_F(VulkanReportTest, EachAdaptersTablesHaveTheSameLinesAsTheSoftwareAdaptersButForValues)
{
    std::ostringstream console;
    ASSERT_EQ(runAdapterSheet(console, vexil::d3d::softwareDirect3D()), 0) << console.str();
    const auto lines = testing::reportLines();
    // Without a whole number of blocks the indexes below would compare unrelated lines, so the
    // test stops here.
    ASSERT_EQ((lines.size() - 6) % 1053, 0u);
    const std::size_t adapters = (lines.size() - 6) / 1053;
    if (adapters < 2)
        GTEST_SKIP() << "one adapter only: " << listVulkanDevices().absent;

    // After the four head lines, each adapter takes 1053 lines; only value cells may differ.
    auto isValueCell = [](const std::string& line) {
        // The opening tag has four characters and the closing one five. Requiring nine keeps the
        // two from overlapping, and an empty cell, "<td></td>", still passes.
        return line.rfind("<td>", 0) == 0 && line.size() >= 9 && line.compare(line.size() - 5, 5, "</td>") == 0;
    };
    for (std::size_t adapter = 1; adapter < adapters; ++adapter)
        for (std::size_t i = 0; i < 1053; ++i) {
            const std::string& first = lines[4 + i];
            const std::string& other = lines[4 + adapter * 1053 + i];
            if (first != other) {
                // Both sides must be cells: a value in one block facing a heading or a tag in the
                // other means the tables have shifted.
                EXPECT_TRUE(isValueCell(first) && isValueCell(other))
                    << "adapter " << adapter << ", line " << i << ": " << first << " / " << other;
            }
        }
}

}  // namespace
}  // namespace vexil::adaptersheet
