// Adapters 1 to n: the Direct3D object handed a table of Vulkan devices, so the identity and caps
// mapping runs without any Vulkan on the machine; and the sysfs reader on a folder of our own.

#include "vulkan/adapter_caps.h"
#include "vulkan/adapter_identity.h"
#include "vulkan/adapter_list.h"
#include "vulkan/pci_sysfs.h"

#include <vexil/d3d/d3d8.h>
#include <vexil/d3d/device.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace vexil::d3d::vulkan {
namespace {

// Made-up device records are handed to the Direct3D object through a callback, and the tests read
// them back as adapter identities and caps, or call the mapping functions directly. Adapter 0 is
// the software rasterizer, so the first record in a table is adapter 1. A full, a bare and an
// NVIDIA record give contrasting inputs, and expected values are worked out from their fields. The
// fixture compares live object counts around each test, so interfaces have to be released before
// TearDown. A second fixture writes small sysfs-like files to a temporary folder and checks how
// strictly they are parsed.
constexpr std::uint32_t vulkanVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t patch)
{
    // The minor number has 10 bits and the patch number 12. Nothing is masked, so a minor above
    // 1023 or a patch above 4095 would spill into the field above it.
    return major << 22 | minor << 12 | patch;
}

// A Mesa driver on a PCI GPU with every optional feature this mapping looks at.
DeviceProperties mesaGpu()
{
    DeviceProperties d;
    d.deviceName = "AMD Radeon RX 6600 (RADV NAVI23)";
    d.driverName = "radv";
    d.driverId = 3;  // VK_DRIVER_ID_MESA_RADV
    d.driverVersion = vulkanVersion(23, 1, 9);
    d.vendorId = 0x1002;
    d.deviceId = 0x73FF;
    // The bytes run from A0 to AF without a repeat, so any mistake in byte order shows in the
    // identifier test.
    for (std::uint8_t i = 0; i < 16; ++i)
        d.deviceUuid[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Subsystem vendor, subsystem device and revision, in that order.
    d.pci = PciIdentity{0x1462, 0x5024, 0xC7};
    // Several limits lie above what Direct3D 8 can use, such as 32 vertex bindings against 16
    // streams and 8 clip distances against 6 planes, so the caps test can see them being cut.
    d.limits = {.maxImageDimension2D = 16384,
                .maxImageDimension3D = 8192,
                .maxPerStageDescriptorSampledImages = 8388606,
                .maxUniformBufferRange = 4294967295u,
                .maxVertexInputBindings = 32,
                .maxVertexInputBindingStride = 2048,
                .maxDrawIndexedIndexValue = 4294967295u,
                .maxClipDistances = 8,
                .maxSamplerAnisotropy = 16.0f,
                .viewportBoundsRange = {-32768.0f, 32767.0f},
                .pointSizeRange = {0.0f, 8191.875f}};
    d.features = {
        .samplerAnisotropy = true, .largePoints = true, .shaderClipDistance = true, .samplerMirrorClampToEdge = true};
    d.formats = {.bgra8SampledLinear = true, .bgra8BlendedTarget = true, .depth16 = true, .depthStencil = true};
    return d;
}

// The Vulkan minimum everywhere, no optional feature, no driver properties, no PCI address,
// and no depth-stencil format.
DeviceProperties bareDevice()
{
    // Fields not set below keep their defaults. The identity test relies on this: the driver name,
    // UUID and PCI identity must count as unknown.
    DeviceProperties d;
    d.deviceName = "Minimal device";
    d.driverVersion = vulkanVersion(1, 2, 3);
    d.vendorId = 0x10005;
    d.deviceId = 7;
    d.limits = {.maxImageDimension2D = 4096,
                .maxImageDimension3D = 256,
                .maxPerStageDescriptorSampledImages = 16,
                .maxUniformBufferRange = 16384,
                .maxVertexInputBindings = 16,
                .maxVertexInputBindingStride = 2048,
                .maxDrawIndexedIndexValue = (1u << 24) - 1,
                .maxClipDistances = 0,
                .maxSamplerAnisotropy = 1.0f,
                .viewportBoundsRange = {-8192.0f, 8191.0f},
                .pointSizeRange = {1.0f, 1.0f}};
    d.formats = {.bgra8SampledLinear = true, .bgra8BlendedTarget = true, .depth16 = true, .depthStencil = false};
    return d;
}

// Copies the full record and replaces only the identity, so limits, features and formats stay
// those of mesaGpu.
DeviceProperties nvidiaProprietary()
{
    DeviceProperties d = mesaGpu();
    d.deviceName = "NVIDIA GeForce RTX 3060";
    d.driverName = "NVIDIA";
    d.driverId = driverIdNvidiaProprietary;
    d.vendorId = vendorNvidia;
    // The driver ID and vendor set above select the decoding of the version below, which does not
    // use the layout of vulkanVersion.
    d.deviceId = 0x2503;
    // 535.104.5.0 in 10, 8, 8 and 6 bits.
    d.driverVersion = 535u << 22 | 104u << 14 | 5u << 6 | 0u;
    // Cleared explicitly, because the copied record brings a PCI identity of another card.
    d.pci = std::nullopt;
    return d;
}

class VulkanAdaptersTest : public ::testing::Test {
protected:
    // Taken per test, so objects that were alive before it do not count against it.
    void SetUp() override { liveBefore_ = Unknown::liveObjects(); }
    void TearDown() override { EXPECT_EQ(Unknown::liveObjects(), liveBefore_) << "an object was not released"; }

    // Wraps a new Direct3D object around a fixed table. The callback owns its copy of the table,
    // so it can run long after this function has returned. A refused SDK version gives an empty
    // pointer.
    static ComPtr<IDirect3D8> create(std::vector<DeviceProperties> table, UINT sdk = 120)
    {
        // The creating function returns an object that already carries a reference. Adopting takes
        // that one over; adding another would leave the object alive and fail TearDown.
        return ComPtr<IDirect3D8>::adopt(createDirect3DWithDevices(sdk, [table = std::move(table)] { return table; }));
    }

    long liveBefore_ = 0;
};

TEST_F(VulkanAdaptersTest, EachDeviceBecomesAnAdapterAfterTheSoftwareOneInTableOrder)
{
    auto d3d = create({mesaGpu(), bareDevice(), nvidiaProprietary()});
    ASSERT_EQ(d3d->GetAdapterCount(), 4u);

    D3DADAPTER_IDENTIFIER8 id{};
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "Vexil tool set software rasterizer");

    const char* expected[] = {"AMD Radeon RX 6600 (RADV NAVI23)", "Minimal device", "NVIDIA GeForce RTX 3060"};
    // Adapter numbers start at 1 for the table, hence the index one lower into the expected names.
    for (UINT adapter = 1; adapter <= 3; ++adapter) {
        ASSERT_EQ(d3d->GetAdapterIdentifier(adapter, 0, &id), D3D_OK) << adapter;
        EXPECT_STREQ(id.Description, expected[adapter - 1]);
        D3DCAPS8 caps{};
        ASSERT_EQ(d3d->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &caps), D3D_OK) << adapter;
        EXPECT_EQ(caps.AdapterOrdinal, adapter);
        EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    }
    // NVIDIA's own packing, through the object: 535.104.5.0.
    ASSERT_EQ(d3d->GetAdapterIdentifier(3, 0, &id), D3D_OK);
    // The four version parts are 16 bits each, two to a half. HighPart is signed, so it is cast
    // before the comparison with an unsigned value.
    EXPECT_EQ(DWORD(id.DriverVersion.HighPart), 535u << 16 | 104u);
    EXPECT_EQ(id.DriverVersion.LowPart, 5u << 16 | 0u);
}

TEST_F(VulkanAdaptersTest, IdentityComesFromTheDriverAndPciDevice)
{
    D3DADAPTER_IDENTIFIER8 id;
    // Filled with a pattern so that a field the call forgets to write does not pass for zero.
    std::memset(&id, 0xCC, sizeof id);
    // The Direct3D object is a temporary that is released at the end of the statement; the record
    // is a plain copy and stays usable.
    ASSERT_EQ(create({mesaGpu()})->GetAdapterIdentifier(1, 0, &id), D3D_OK);

    EXPECT_STREQ(id.Driver, "radv");
    EXPECT_STREQ(id.Description, "AMD Radeon RX 6600 (RADV NAVI23)");
    EXPECT_EQ(DWORD(id.DriverVersion.HighPart), 23u << 16 | 1u);
    EXPECT_EQ(id.DriverVersion.LowPart, 9u << 16 | 0u);
    EXPECT_EQ(id.VendorId, 0x1002u);
    EXPECT_EQ(id.DeviceId, 0x73FFu);
    // 0x5024 shifted up by 16 and joined with 0x1462.
    EXPECT_EQ(id.SubSysId, 0x50241462u) << "subsystem device high, subsystem vendor low";
    EXPECT_EQ(id.Revision, 0xC7u);
    // The UUID a0a1a2a3-a4a5-a6a7-a8a9-aaabacadaeaf read as a GUID's text.
    EXPECT_EQ(id.DeviceIdentifier.Data1, 0xA0A1A2A3u);
    // The two-byte fields are also read high byte first, as numbers, while the last eight bytes
    // keep their order in memory and are compared as such.
    EXPECT_EQ(id.DeviceIdentifier.Data2, 0xA4A5u);
    EXPECT_EQ(id.DeviceIdentifier.Data3, 0xA6A7u);
    const std::uint8_t data4[8] = {0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
    EXPECT_EQ(std::memcmp(id.DeviceIdentifier.Data4, data4, 8), 0);
    EXPECT_EQ(id.WHQLLevel, 0u);

    // Without driver properties or a PCI address those fields stay empty rather than made up.
    ASSERT_EQ(create({bareDevice()})->GetAdapterIdentifier(1, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
    // The record still holds the first device's values, so these checks also prove that unknown
    // fields are cleared and not skipped.
    EXPECT_STREQ(id.Driver, "");
    EXPECT_EQ(id.SubSysId, 0u);
    EXPECT_EQ(id.Revision, 0u);
    EXPECT_EQ(id.DeviceIdentifier.Data1, 0u);
}

TEST_F(VulkanAdaptersTest, OverlongNamesAreCutAndStayTerminated)
{
    DeviceProperties d = bareDevice();
    // One name is far too long, the other exactly as long as the 512-byte field. The second
    // catches a copy that fits the text but leaves no room for the terminator.
    d.deviceName = std::string(600, 'n');
    d.driverName = std::string(512, 'd');
    D3DADAPTER_IDENTIFIER8 id;
    // With this pattern in the buffer, a missing terminator would make the string run on past 511
    // characters.
    std::memset(&id, 0xCC, sizeof id);
    ASSERT_EQ(create({d})->GetAdapterIdentifier(1, 0, &id), D3D_OK);
    EXPECT_EQ(std::string(id.Description), std::string(511, 'n'));
    EXPECT_EQ(std::string(id.Driver), std::string(511, 'd'));
}

TEST_F(VulkanAdaptersTest, DriverVersionIsDecodedByTheVendorsConvention)
{
    // Vendor and driver together choose the layout. NVIDIA's vendor ID with driver ID 0 is still
    // read as NVIDIA's own, but Mesa's driver on the same vendor is not. Intel's Windows layout
    // needs its driver ID; with ID 0 the Vulkan layout applies.
    struct Case {
        const char* what;
        std::uint32_t vendorId;
        std::uint32_t driverId;
        std::uint32_t packed;
        // Expected parts from most to least significant. All bits set give 1023, 1023, 4095 in
        // Vulkan's 10, 10 and 12 bits, and 1023, 255, 255, 63 in NVIDIA's 10, 8, 8 and 6. Intel's
        // Windows layout has 18 and 14 bits: its major would be 262143 and is held at 65535, the
        // most a part can store, instead of losing its high bits.
        std::array<std::uint16_t, 4> parts;
    };
    // clang-format off
    const Case cases[] = {
        {"Mesa (lavapipe)", 0x10005, 13, vulkanVersion(0, 0, 1), {0, 0, 1, 0}},
        {"Mesa on Intel", vendorIntel, 6, vulkanVersion(23, 2, 1), {23, 2, 1, 0}},
        {"AMD's own driver", 0x1002, 1, vulkanVersion(2, 0, 279), {2, 0, 279, 0}},
        {"largest Vulkan packing", 0x1002, 3, 0xFFFFFFFFu, {1023, 1023, 4095, 0}},
        {"NVIDIA's driver", vendorNvidia, driverIdNvidiaProprietary, 535u << 22 | 104u << 14 | 5u << 6 | 0u,
         {535, 104, 5, 0}},
        {"NVIDIA, every field full", vendorNvidia, driverIdNvidiaProprietary, 0xFFFFFFFFu, {1023, 255, 255, 63}},
        {"NVIDIA without driver properties", vendorNvidia, 0, 470u << 22 | 57u << 14 | 2u << 6 | 1u, {470, 57, 2, 1}},
        {"Mesa's NVK on NVIDIA hardware", vendorNvidia, 24, vulkanVersion(24, 1, 0), {24, 1, 0, 0}},
        {"Intel's Windows driver", vendorIntel, driverIdIntelProprietaryWindows, 101u << 14 | 4502u,
         {101, 4502, 0, 0}},
        {"Intel's Windows driver, 18-bit major beyond a part", vendorIntel, driverIdIntelProprietaryWindows,
         0xFFFFFFFFu, {65535, 0x3FFF, 0, 0}},
        {"Intel without driver properties", vendorIntel, 0, vulkanVersion(22, 3, 6), {22, 3, 6, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        DeviceProperties d;
        d.vendorId = c.vendorId;
        d.driverId = c.driverId;
        d.driverVersion = c.packed;
        EXPECT_EQ(driverVersionParts(d), c.parts) << c.what;

        // The same parts must survive packing into the identifier: 535, 104, 5, 0 become
        // 0x02170068 and 0x00050000.
        const D3DADAPTER_IDENTIFIER8 id = adapterIdentifier(d);
        EXPECT_EQ(DWORD(id.DriverVersion.HighPart), DWORD(c.parts[0]) << 16 | c.parts[1]) << c.what;
        EXPECT_EQ(id.DriverVersion.LowPart, DWORD(c.parts[2]) << 16 | c.parts[3]) << c.what;
    }
}

TEST_F(VulkanAdaptersTest, CapsFollowLimitsFeaturesAndFormats)
{
    D3DCAPS8 caps{};
    ASSERT_EQ(create({mesaGpu()})->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureWidth, 16384u);
    EXPECT_EQ(caps.MaxTextureHeight, 16384u);
    // A texture may be as wide as the limit and one texel high, so the ratio equals the largest
    // side.
    EXPECT_EQ(caps.MaxTextureAspectRatio, 16384u);
    EXPECT_EQ(caps.MaxVolumeExtent, 8192u);
    EXPECT_EQ(caps.MaxAnisotropy, 16u);
    // The lower viewport bound serves left and top, the upper one right and bottom.
    EXPECT_EQ(caps.GuardBandLeft, -32768.0f);
    EXPECT_EQ(caps.GuardBandTop, -32768.0f);
    EXPECT_EQ(caps.GuardBandRight, 32767.0f);
    EXPECT_EQ(caps.GuardBandBottom, 32767.0f);
    EXPECT_EQ(caps.MaxPointSize, 8191.875f);
    EXPECT_EQ(caps.MaxPrimitiveCount, 4294967295u);
    EXPECT_EQ(caps.MaxVertexIndex, 4294967295u);
    // Direct3D 8's own ceilings cap what Vulkan allows beyond them.
    EXPECT_EQ(caps.MaxStreams, 16u);
    EXPECT_EQ(caps.MaxStreamStride, 2048u);
    // The record allows 8388606 sampled images per stage, far above this ceiling.
    EXPECT_EQ(caps.MaxSimultaneousTextures, 8u);
    EXPECT_EQ(caps.MaxUserClipPlanes, 6u);
    EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
    // The low word holds the version, major in the high byte: 1.1 for vertex shaders and 1.4 for
    // pixel shaders. The high word marks the kind of shader and is masked off.
    EXPECT_EQ(caps.VertexShaderVersion & 0xFFFF, 0x0101u);
    EXPECT_EQ(caps.PixelShaderVersion & 0xFFFF, 0x0104u);

    EXPECT_EQ(caps.RasterCaps & D3DPRASTERCAPS_ANISOTROPY, D3DPRASTERCAPS_ANISOTROPY);
    // Compared with the whole mask below, because a test for non-zero would pass with only one of
    // the two bits set.
    const DWORD anisotropic = D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    for (DWORD filters : {caps.TextureFilterCaps, caps.CubeTextureFilterCaps, caps.VolumeTextureFilterCaps})
        EXPECT_EQ(filters & anisotropic, anisotropic);
    for (DWORD addressing : {caps.TextureAddressCaps, caps.VolumeTextureAddressCaps})
        EXPECT_EQ(addressing, 0x3Fu) << "wrap, mirror, clamp, border, independent UV and mirror-once";
    // Eight stencil operations and eight comparison functions fill 0xFF; the thirteen blend
    // factors fill 0x1FFF.
    EXPECT_EQ(caps.StencilCaps, 0xFFu);
    EXPECT_EQ(caps.ZCmpCaps, 0xFFu);
    EXPECT_EQ(caps.SrcBlendCaps, 0x1FFFu);
    EXPECT_EQ(caps.DestBlendCaps, 0x1FFFu);
    // These flags would restrict texture sizes to powers of two or squares, so none of them may be
    // set.
    EXPECT_EQ(caps.TextureCaps &
                  (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY | D3DPTEXTURECAPS_NONPOW2CONDITIONAL),
              0u);
}

TEST_F(VulkanAdaptersTest, ADeviceWithoutOptionalFeaturesLosesExactlyWhatTheyGive)
{
    D3DCAPS8 full{};
    D3DCAPS8 bare{};
    // Both records sit in the same table, and only the adapter number selects between them.
    ASSERT_EQ(create({mesaGpu(), bareDevice()})->GetDeviceCaps(1, D3DDEVTYPE_HAL, &full), D3D_OK);
    ASSERT_EQ(create({mesaGpu(), bareDevice()})->GetDeviceCaps(2, D3DDEVTYPE_HAL, &bare), D3D_OK);

    EXPECT_EQ(bare.MaxAnisotropy, 1u);
    // Expected as the full caps minus one bit, so losing or gaining any other bit fails as well.
    EXPECT_EQ(bare.RasterCaps, full.RasterCaps & ~D3DPRASTERCAPS_ANISOTROPY);
    const DWORD anisotropic = D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    EXPECT_EQ(bare.TextureFilterCaps, full.TextureFilterCaps & ~anisotropic);
    EXPECT_EQ(bare.CubeTextureFilterCaps, full.CubeTextureFilterCaps & ~anisotropic);
    EXPECT_EQ(bare.VolumeTextureFilterCaps, full.VolumeTextureFilterCaps & ~anisotropic);
    // The address mode depends on samplerMirrorClampToEdge, which the bare record leaves off.
    EXPECT_EQ(bare.TextureAddressCaps, full.TextureAddressCaps & ~D3DPTADDRESSCAPS_MIRRORONCE);
    EXPECT_EQ(bare.VolumeTextureAddressCaps, full.VolumeTextureAddressCaps & ~D3DPTADDRESSCAPS_MIRRORONCE);
    EXPECT_EQ(bare.MaxPointSize, 1.0f);
    EXPECT_EQ(bare.MaxUserClipPlanes, 0u);
    // This record still has a 16-bit depth format, so the depth comparisons checked further down
    // stay while stencil goes.
    EXPECT_EQ(bare.StencilCaps, 0u) << "no depth-stencil format";

    // The limits of the smaller device, taken as they are.
    EXPECT_EQ(bare.MaxTextureWidth, 4096u);
    EXPECT_EQ(bare.MaxVolumeExtent, 256u);
    // 2 to the power 24 less one, as set in the record.
    EXPECT_EQ(bare.MaxVertexIndex, 0xFFFFFFu);
    // 16 sampled images are still more than the ceiling of 8, so the smaller device loses nothing
    // here.
    EXPECT_EQ(bare.MaxSimultaneousTextures, 8u);
    // 256 constants of four floats take 4096 bytes, which fits the bare device's uniform range of
    // 16384.
    EXPECT_EQ(bare.MaxVertexShaderConst, 256u);
    EXPECT_EQ(bare.GuardBandLeft, -8192.0f);
    EXPECT_EQ(bare.GuardBandRight, 8191.0f);

    // What every Vulkan device has does not depend on optional features.
    for (auto field :
         {&D3DCAPS8::Caps, &D3DCAPS8::Caps2, &D3DCAPS8::DevCaps, &D3DCAPS8::PrimitiveMiscCaps, &D3DCAPS8::ZCmpCaps,
          &D3DCAPS8::SrcBlendCaps, &D3DCAPS8::DestBlendCaps, &D3DCAPS8::AlphaCmpCaps, &D3DCAPS8::ShadeCaps,
          &D3DCAPS8::TextureCaps, &D3DCAPS8::LineCaps, &D3DCAPS8::TextureOpCaps, &D3DCAPS8::VertexProcessingCaps,
          &D3DCAPS8::VertexShaderVersion, &D3DCAPS8::PixelShaderVersion, &D3DCAPS8::MaxTextureBlendStages})
        EXPECT_EQ(bare.*field, full.*field);
}

TEST_F(VulkanAdaptersTest, FormatSupportDecidesItsCaps)
{
    DeviceProperties d = mesaGpu();
    // Only the format flags are cleared. Limits and optional features stay those of the full
    // device, so whatever disappears below depends on formats.
    d.formats = {};
    const D3DCAPS8 caps = adapterCaps(d, 1);
    EXPECT_EQ(caps.ZCmpCaps, 0u);
    EXPECT_EQ(caps.RasterCaps & D3DPRASTERCAPS_ZTEST, 0u);
    EXPECT_EQ(caps.StencilCaps, 0u);
    EXPECT_EQ(caps.SrcBlendCaps, 0u);
    EXPECT_EQ(caps.DestBlendCaps, 0u);
    EXPECT_EQ(caps.TextureCaps & D3DPTEXTURECAPS_ALPHA, 0u);
    // Linear filtering needs format support, and anisotropic filtering goes with it although the
    // record still has that feature.
    EXPECT_EQ(caps.TextureFilterCaps,
              D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MAGFPOINT);
}

TEST_F(VulkanAdaptersTest, MappingHasOneRowPerCapsFieldAndSaysWhereEachComesFrom)
{
    std::set<std::string_view> fields;
    for (const CapsRow& row : capsMapping()) {
        // Inserting a name already in the set reports false, so a field listed twice is caught
        // here.
        EXPECT_TRUE(fields.insert(row.field).second) << "twice: " << row.field;
        EXPECT_FALSE(row.source.empty()) << row.field;
    }
    // Every field of the record is four bytes wide.
    EXPECT_EQ(fields.size(), sizeof(D3DCAPS8) / 4);
    // Together with the count, the first and last names tie the table to the order of the
    // structure.
    EXPECT_EQ(capsMapping().front().field, "DeviceType");
    EXPECT_EQ(capsMapping().back().field, "MaxPixelShaderValue");
}

TEST_F(VulkanAdaptersTest, VulkanAdaptersAreDescribedButNotDriven)
{
    auto d3d = create({bareDevice()});
    // Starts as null and must still be null after the refused call.
    IDirect3DDevice8* device = nullptr;
    D3DPRESENT_PARAMETERS parameters{};
    parameters.Windowed = TRUE;
    parameters.BackBufferWidth = 16;
    parameters.BackBufferHeight = 16;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // The parameters describe an ordinary windowed device, so the refusal concerns the adapter. A
    // listed adapter answers that it is not available, while a number past the end is an invalid
    // call.
    EXPECT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);
    D3DDISPLAYMODE mode{};
    EXPECT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3DERR_NOTAVAILABLE);

    // Past the last adapter every call is refused as before, and the records are left alone.
    D3DADAPTER_IDENTIFIER8 id{};
    // A marker value that a refused call must not overwrite; the caps record below gets one too.
    id.VendorId = 77;
    D3DCAPS8 caps{};
    caps.MaxTextureWidth = 77;
    EXPECT_EQ(d3d->GetAdapterIdentifier(2, 0, &id), D3DERR_INVALIDCALL);
    // The adapter exists here, but the flag is not one the call accepts. The reference device type
    // is refused on it in the same way.
    EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0x1, &id), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetDeviceCaps(2, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_REF, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterDisplayMode(2, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->CreateDevice(2, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device),
              D3DERR_INVALIDCALL);
    // The largest number would wrap to 0 if one were added to it, or turn into -1 as a signed
    // value, and must not slip through a range check that way.
    EXPECT_EQ(d3d->GetAdapterIdentifier(0xFFFFFFFF, 0, &id), D3DERR_INVALIDCALL);
    EXPECT_EQ(id.VendorId, 77u);
    EXPECT_EQ(caps.MaxTextureWidth, 77u);
}

TEST_F(VulkanAdaptersTest, DevicesAreAskedForOnceAndOnlyWhenAnAdapterBeyondTheFirstIsNeeded)
{
    // The callback counts through a reference, so this has to be declared before the object that
    // holds the callback and outlive it.
    int asked = 0;
    // Also shows that SDK version 220 is accepted beside the default 120 of the helper.
    auto d3d = ComPtr<IDirect3D8>::adopt(createDirect3DWithDevices(220, [&] {
        ++asked;
        return std::vector<DeviceProperties>{bareDevice()};
    }));
    ASSERT_TRUE(d3d);

    // What the viewer asks: adapter 0 only.
    D3DADAPTER_IDENTIFIER8 id{};
    D3DCAPS8 caps{};
    D3DDISPLAYMODE mode{};
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    (void)d3d->GetAdapterDisplayMode(0, &mode);
    // The display mode result above is ignored, since only the absence of a device query matters
    // here.
    EXPECT_EQ(asked, 0);

    EXPECT_EQ(d3d->GetAdapterCount(), 2u);
    EXPECT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), D3D_OK);
    EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(d3d->GetAdapterCount(), 2u);
    // Four calls have needed the list by now, so it must have been kept after the first.
    EXPECT_EQ(asked, 1);

    // An empty list, as where there is no loader or no device: the software adapter alone.
    EXPECT_EQ(create({})->GetAdapterCount(), 1u);
    // An unknown SDK version yields no object at all.
    EXPECT_FALSE(create({}, 121));
}

// A sysfs-like folder of our own for one device.
class PciSysfsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place with a unique name, so it needs a
        // writable string of our own.
        std::string pattern = (std::filesystem::temp_directory_path() / "vexil-pci-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Copied only after the call, when the string holds the real folder name.
        root_ = pattern;
    }
    void TearDown() override
    {
        // Passing an error code keeps the removal from throwing, so a failed cleanup does not fail
        // the test.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // Creates the device folder when needed and replaces earlier content of the file. The stream
    // is a temporary, so the text is written out and the file closed before a test reads it.
    void write(const std::string& device, const std::string& file, const std::string& text)
    {
        std::filesystem::create_directories(root_ / device);
        std::ofstream(root_ / device / file) << text;
    }

    std::filesystem::path root_;
};

TEST_F(PciSysfsTest, ReadsSubsystemAndRevisionOfTheAddressedDevice)
{
    write("0000:03:00.0", "subsystem_vendor", "0x1462\n");
    write("0000:03:00.0", "subsystem_device", "0x5024\n");
    write("0000:03:00.0", "revision", "0xc7\n");
    // The neighbouring function gets only one of the three files. Its value must not leak into
    // function 0, and reading it must give nothing rather than a partly filled identity.
    write("0000:03:00.1", "subsystem_vendor", "0x1111\n");

    // Domain, bus, device and function, matching the folder 0000:03:00.0.
    const auto identity = readPciIdentity(root_, PciAddress{0, 3, 0, 0});
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->subsystemVendor, 0x1462);
    EXPECT_EQ(identity->subsystemDevice, 0x5024);
    EXPECT_EQ(identity->revision, 0xC7);

    EXPECT_FALSE(readPciIdentity(root_, PciAddress{0, 3, 0, 1})) << "files missing";
    EXPECT_FALSE(readPciIdentity(root_, PciAddress{0, 4, 0, 0})) << "no such device";
}

TEST_F(PciSysfsTest, MalformedValuesGiveNothing)
{
    // In turn: no prefix, no digits, a value above 16 bits, letters outside hexadecimal, a space
    // before the line end, an empty file, a sign, and too many digits although the value itself
    // would fit.
    for (const char* bad : {"1462\n", "0x\n", "0x10000\n", "0xzz\n", "0x12 \n", "", "-0x1\n", "0x0000000001462\n"}) {
        write("0000:01:00.0", "subsystem_vendor", bad);
        // The other two files are valid in each round, so only the vendor value can cause the
        // refusal.
        write("0000:01:00.0", "subsystem_device", "0x0001\n");
        write("0000:01:00.0", "revision", "0x01\n");
        EXPECT_FALSE(readPciIdentity(root_, PciAddress{0, 1, 0, 0})) << "'" << bad << "'";
    }
    // The vendor is made valid again and the device file remains from the loop, which leaves the
    // revision, 256, as the only bad value.
    write("0000:01:00.0", "subsystem_vendor", "0x1462\n");
    write("0000:01:00.0", "revision", "0x100\n");
    EXPECT_FALSE(readPciIdentity(root_, PciAddress{0, 1, 0, 0})) << "revision is one byte";
}

TEST_F(PciSysfsTest, OnlyAddressesWithinPciRangesBecomeFolderNames)
{
    EXPECT_EQ(pciFolderName({0, 1, 0, 0}), "0000:01:00.0");
    // The largest address that is accepted, written in lower-case hexadecimal with 4, 2, 2 and 1
    // digits.
    EXPECT_EQ(pciFolderName({0xFFFF, 0xFF, 0x1F, 7}), "ffff:ff:1f.7");
    // From here on one field at a time is one above its maximum: 16 bits for the domain, 8 for the
    // bus, 5 for the device and 3 for the function.
    EXPECT_FALSE(pciFolderName({0x10000, 0, 0, 0}));
    EXPECT_FALSE(pciFolderName({0, 0x100, 0, 0}));
    EXPECT_FALSE(pciFolderName({0, 0, 0x20, 0}));
    EXPECT_FALSE(pciFolderName({0, 0, 0, 8}));
}

}  // namespace
}  // namespace vexil::d3d::vulkan
