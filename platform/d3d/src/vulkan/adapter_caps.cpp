/*
 * Fills a D3DCAPS8 from a device's limits, features and format support by running down one
 * constant table. A row of the table pairs a field's name and a note on its source with a lambda
 * that writes the field. adapterCaps calls the lambdas on a zeroed record, and capsMapping hands
 * out the same table for reading. The adapter ordinal is no trait of the device, so its row has no
 * lambda and adapterCaps writes it after the loop. No lambda reads what another wrote, so the
 * order of the rows does not affect the values.
 */
#include "adapter_caps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace vexil::d3d::vulkan {
namespace {

// Shader version words: type mark in the high half, major and minor version in the low bytes.
constexpr DWORD vertexShader1_1 = 0xFFFE0101;
// The high half differs between the two kinds, 0xFFFE for vertex and 0xFFFF for pixel shaders, so
// comparing versions as plain numbers works only within one kind.
constexpr DWORD pixelShader1_4 = 0xFFFF0104;

// Direct3D 8's own ceilings on counts that Vulkan allows higher.
constexpr DWORD d3d8MaxStreams = 16;
// Used twice: as the fixed number of blend stages and as the ceiling on simultaneous textures, so
// a change here moves both fields. The ceilings are DWORD because std::min needs both arguments to
// have one type, that of the limits.
constexpr DWORD d3d8MaxTextureStages = 8;
// A ceiling only: without shaderClipDistance the field is 0, whatever the limit says.
constexpr DWORD d3d8MaxUserClipPlanes = 6;
constexpr DWORD d3d8MaxVertexShaderConst = 256;
// Goes into FVFCaps as a plain number, since the low 16 bits of that field are a count and not
// flags.
constexpr DWORD d3d8TexCoordSets = 8;
// One constant is a vector of four 32-bit floats, 4 * 4 = 16 bytes.
constexpr DWORD bytesPerShaderConst = 16;

// Shared by the depth test and the alpha test: an op removed here disappears from both ZCmpCaps
// and AlphaCmpCaps.
constexpr DWORD allCompares = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                              D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL |
                              D3DPCMPCAPS_ALWAYS;

// Shared by SrcBlendCaps and DestBlendCaps, which therefore always report the same set.
constexpr DWORD allBlendFactors = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                                  D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA |
                                  D3DPBLENDCAPS_DESTALPHA | D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR |
                                  D3DPBLENDCAPS_INVDESTCOLOR | D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BOTHSRCALPHA |
                                  D3DPBLENDCAPS_BOTHINVSRCALPHA;

// INCRSAT and DECRSAT stop at the ends of the stencil range while INCR and DECR wrap around, so
// each pair needs its own bits.
constexpr DWORD allStencilOps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                                D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT |
                                D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;

// Every texture operation but PREMODULATE, which Direct3D 8 drivers of shader hardware leave out.
constexpr DWORD textureOps =
    D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
    D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED |
    D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
    D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHAPM |
    D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR | D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA |
    D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR | D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA | D3DTEXOPCAPS_BUMPENVMAP |
    D3DTEXOPCAPS_BUMPENVMAPLUMINANCE | D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_LERP;

// Gives the whole mask or 0, so the result can be ORed into a field: a failed condition adds
// nothing and leaves the other bits as they are.
DWORD flagIf(bool condition, DWORD flags)
{
    return condition ? flags : 0;
}

// One answer for plain, cube and volume textures: three rows call this, so their filter fields
// cannot drift apart.
DWORD textureFilters(const DeviceProperties& d)
{
    // Direct3D 8 has one filter field for all formats, so this single format decides for the rest.
    const bool linear = d.formats.bgra8SampledLinear;
    // Point filtering needs no condition. Linear support adds three bits, and the two anisotropic
    // bits need linear support and samplerAnisotropy together: a device with the feature but
    // without linear filtering still reports the three point bits alone.
    return D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MAGFPOINT |
           flagIf(linear, D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR) |
           flagIf(linear && d.features.samplerAnisotropy,
                  D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC);
}

// Serves both the plain and the volume address fields.
DWORD textureAddressing(const DeviceProperties& d)
{
    // INDEPENDENTUV says that u and v may use different modes, which fits Vulkan samplers, as they
    // hold one address mode per axis. MIRRORONCE is the one bit here that hangs on a feature.
    return D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER |
           D3DPTADDRESSCAPS_INDEPENDENTUV | flagIf(d.features.samplerMirrorClampToEdge, D3DPTADDRESSCAPS_MIRRORONCE);
}

// Rounds a float limit down to a whole number from 1 to 65535: 15.9 gives 15 and 0.5 gives 1. A
// NaN fails the comparison and gives 1 too.
DWORD whole(float value)
{
    // The cut to 65535 must come before the conversion, because converting a float beyond DWORD's
    // range is undefined behaviour. With it, even infinity gives 65535.
    return value >= 1.0f ? DWORD(std::floor(std::min(value, 65535.0f))) : 1;
}

using D = const DeviceProperties&;
using C = D3DCAPS8&;

// Read it as a table: field, source, rule. "every device" marks what Vulkan requires of every
// device (fixed-function work is done by shaders); "driver value" marks a field Vulkan says
// nothing about, set as Direct3D 8 drivers of current hardware set it.
constexpr CapsRow rows[] = {
    {"DeviceType", "HAL", [](D, C c) { c.DeviceType = D3DDEVTYPE_HAL; }},
    {"AdapterOrdinal", "the adapter's ordinal", nullptr},
    {"Caps", "driver value: READ_SCANLINE", [](D, C c) { c.Caps = D3DCAPS_READ_SCANLINE; }},
    {"Caps2", "driver value: CANRENDERWINDOWED, FULLSCREENGAMMA",
     [](D, C c) { c.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_FULLSCREENGAMMA; }},
    {"Caps3", "0 (not reported)", [](D, C c) { c.Caps3 = 0; }},
    {"PresentationIntervals", "every device: IMMEDIATE, ONE (FIFO presentation)",
     [](D, C c) { c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE; }},
    {"CursorCaps", "driver value: COLOR", [](D, C c) { c.CursorCaps = D3DCURSORCAPS_COLOR; }},
    {"DevCaps",
     "driver value: hardware T&L and rasterization, execute/vertex/texture memory in system and video memory, non-local textures, DRAWPRIMTLVERTEX, CANRENDERAFTERFLIP, CANBLTSYSTONONLOCAL, PUREDEVICE; no patches",
     [](D, C c) {
         // HWTRANSFORMANDLIGHT is the bit programs test before asking for hardware vertex
         // processing, and PUREDEVICE the one for a pure device. The patch bits are left out, so
         // programs that check them will not submit higher-order surfaces.
         c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                     D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                     D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_TEXTURENONLOCALVIDMEM |
                     D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_CANBLTSYSTONONLOCAL | D3DDEVCAPS_HWRASTERIZATION |
                     D3DDEVCAPS_PUREDEVICE;
     }},
    {"PrimitiveMiscCaps",
     "every device: MASKZ, CULLNONE/CW/CCW, COLORWRITEENABLE, CLIPPLANESCALEDPOINTS, CLIPTLVERTS, TSSARGTEMP, BLENDOP",
     [](D, C c) {
         // COLORWRITEENABLE promises write masks per colour channel, TSSARGTEMP the temporary
         // register as a texture stage argument, and BLENDOP blend operations other than add.
         c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                               D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPPLANESCALEDPOINTS |
                               D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP;
     }},
    {"RasterCaps",
     "every device: DITHER, FOGVERTEX, FOGTABLE, MIPMAPLODBIAS, ZBIAS, FOGRANGE, WFOG, ZFOG, COLORPERSPECTIVE; ZTEST with D16 depth; ANISOTROPY with feature samplerAnisotropy",
     [](D d, C c) {
         // ZTEST reads the same depth16 flag as ZCmpCaps, so the test and its compare ops are
         // reported together or not at all. ANISOTROPY follows the feature that also decides
         // MaxAnisotropy.
         c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                        D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ZBIAS | D3DPRASTERCAPS_FOGRANGE |
                        D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_COLORPERSPECTIVE |
                        flagIf(d.formats.depth16, D3DPRASTERCAPS_ZTEST) |
                        flagIf(d.features.samplerAnisotropy, D3DPRASTERCAPS_ANISOTROPY);
     }},
    {"ZCmpCaps", "every compare op, with D16 depth",
     [](D d, C c) { c.ZCmpCaps = flagIf(d.formats.depth16, allCompares); }},
    {"SrcBlendCaps", "every factor, with blending on B8G8R8A8",
     [](D d, C c) { c.SrcBlendCaps = flagIf(d.formats.bgra8BlendedTarget, allBlendFactors); }},
    {"DestBlendCaps", "every factor, with blending on B8G8R8A8",
     [](D d, C c) { c.DestBlendCaps = flagIf(d.formats.bgra8BlendedTarget, allBlendFactors); }},
    {"AlphaCmpCaps", "every device: every compare op", [](D, C c) { c.AlphaCmpCaps = allCompares; }},
    {"ShadeCaps", "every device: COLORGOURAUDRGB, SPECULARGOURAUDRGB, ALPHAGOURAUDBLEND, FOGGOURAUD",
     [](D, C c) {
         // Flat shading has no bit of its own here, so only the interpolated kinds are listed.
         c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                       D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
     }},
    {"TextureCaps",
     "every device: PERSPECTIVE, PROJECTED, CUBEMAP, VOLUMEMAP, MIPMAP, MIPVOLUMEMAP, MIPCUBEMAP, no power-of-two rule; ALPHA with sampled B8G8R8A8",
     [](D d, C c) {
         // Some bits of this field are restrictions and not abilities: POW2 and SQUAREONLY would
         // forbid sizes. Leaving them out is what tells a program that a 300 x 200 texture is
         // allowed, so never fill this field with every bit.
         c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP |
                         D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP |
                         D3DPTEXTURECAPS_MIPCUBEMAP | flagIf(d.formats.bgra8SampledLinear, D3DPTEXTURECAPS_ALPHA);
     }},
    {"TextureFilterCaps", "point; linear with linear filtering of B8G8R8A8; anisotropic with feature samplerAnisotropy",
     [](D d, C c) { c.TextureFilterCaps = textureFilters(d); }},
    {"CubeTextureFilterCaps", "as TextureFilterCaps", [](D d, C c) { c.CubeTextureFilterCaps = textureFilters(d); }},
    {"VolumeTextureFilterCaps", "as TextureFilterCaps",
     [](D d, C c) { c.VolumeTextureFilterCaps = textureFilters(d); }},
    {"TextureAddressCaps",
     "every device: WRAP, MIRROR, CLAMP, BORDER, INDEPENDENTUV; MIRRORONCE with samplerMirrorClampToEdge",
     [](D d, C c) { c.TextureAddressCaps = textureAddressing(d); }},
    {"VolumeTextureAddressCaps", "as TextureAddressCaps",
     [](D d, C c) { c.VolumeTextureAddressCaps = textureAddressing(d); }},
    {"LineCaps", "every device: TEXTURE, ZTEST, BLEND, ALPHACMP, FOG",
     [](D, C c) {
         // Tells programs that lines take part in texturing, depth test, blending, alpha test and
         // fog.
         c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP |
                      D3DLINECAPS_FOG;
     }},
    {"MaxTextureWidth", "maxImageDimension2D", [](D d, C c) { c.MaxTextureWidth = d.limits.maxImageDimension2D; }},
    {"MaxTextureHeight", "maxImageDimension2D", [](D d, C c) { c.MaxTextureHeight = d.limits.maxImageDimension2D; }},
    {"MaxVolumeExtent", "maxImageDimension3D", [](D d, C c) { c.MaxVolumeExtent = d.limits.maxImageDimension3D; }},
    {"MaxTextureRepeat", "driver value: 8192", [](D, C c) { c.MaxTextureRepeat = 8192; }},
    {"MaxTextureAspectRatio", "maxImageDimension2D (no aspect rule)",
     [](D d, C c) { c.MaxTextureAspectRatio = d.limits.maxImageDimension2D; }},
    {"MaxAnisotropy", "maxSamplerAnisotropy with feature samplerAnisotropy, else 1",
     [](D d, C c) { c.MaxAnisotropy = d.features.samplerAnisotropy ? whole(d.limits.maxSamplerAnisotropy) : 1; }},
    {"MaxVertexW", "driver value: 1e10", [](D, C c) { c.MaxVertexW = 1e10f; }},
    {"GuardBandLeft", "viewportBoundsRange[0]", [](D d, C c) { c.GuardBandLeft = d.limits.viewportBoundsRange[0]; }},
    {"GuardBandTop", "viewportBoundsRange[0]", [](D d, C c) { c.GuardBandTop = d.limits.viewportBoundsRange[0]; }},
    {"GuardBandRight", "viewportBoundsRange[1]", [](D d, C c) { c.GuardBandRight = d.limits.viewportBoundsRange[1]; }},
    {"GuardBandBottom", "viewportBoundsRange[1]",
     [](D d, C c) { c.GuardBandBottom = d.limits.viewportBoundsRange[1]; }},
    {"ExtentsAdjust", "driver value: 0", [](D, C c) { c.ExtentsAdjust = 0.0f; }},
    {"StencilCaps", "every stencil op, with a D24S8 or D32S8 depth-stencil format",
     [](D d, C c) { c.StencilCaps = flagIf(d.formats.depthStencil, allStencilOps); }},
    {"FVFCaps", "every device: 8 texture coordinate sets", [](D, C c) { c.FVFCaps = d3d8TexCoordSets; }},
    {"TextureOpCaps", "every device: every op but PREMODULATE", [](D, C c) { c.TextureOpCaps = textureOps; }},
    {"MaxTextureBlendStages", "every device: 8", [](D, C c) { c.MaxTextureBlendStages = d3d8MaxTextureStages; }},
    {"MaxSimultaneousTextures", "maxPerStageDescriptorSampledImages, at most 8",
     [](D d, C c) {
         // A limit of 16 gives 8 and a limit of 4 gives 4. MaxTextureBlendStages stays 8 in both
         // cases, because a stage can work without a texture of its own.
         c.MaxSimultaneousTextures = std::min(d.limits.maxPerStageDescriptorSampledImages, d3d8MaxTextureStages);
     }},
    {"VertexProcessingCaps", "every device: TEXGEN, MATERIALSOURCE7, DIRECTIONALLIGHTS, POSITIONALLIGHTS, LOCALVIEWER",
     [](D, C c) {
         // TWEENING is left out, so programs that check it will not ask for vertex tweening.
         c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                  D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
     }},
    {"MaxActiveLights", "every device: 8", [](D, C c) { c.MaxActiveLights = 8; }},
    {"MaxUserClipPlanes", "maxClipDistances, at most 6, with feature shaderClipDistance, else 0",
     [](D d, C c) {
         // The feature is tested before the limit: with a limit of 8 the field is 6 when the
         // feature is there and 0 when it is not.
         c.MaxUserClipPlanes =
             d.features.shaderClipDistance ? std::min(d.limits.maxClipDistances, d3d8MaxUserClipPlanes) : 0;
     }},
    {"MaxVertexBlendMatrices", "driver value: 4", [](D, C c) { c.MaxVertexBlendMatrices = 4; }},
    {"MaxVertexBlendMatrixIndex", "driver value: 0", [](D, C c) { c.MaxVertexBlendMatrixIndex = 0; }},
    {"MaxPointSize", "pointSizeRange[1] with feature largePoints, else 1",
     [](D d, C c) { c.MaxPointSize = d.features.largePoints ? d.limits.pointSizeRange[1] : 1.0f; }},
    // Vulkan bounds no draw's length, only the index values, so that bound serves both.
    {"MaxPrimitiveCount", "maxDrawIndexedIndexValue",
     [](D d, C c) { c.MaxPrimitiveCount = d.limits.maxDrawIndexedIndexValue; }},
    {"MaxVertexIndex", "maxDrawIndexedIndexValue",
     [](D d, C c) { c.MaxVertexIndex = d.limits.maxDrawIndexedIndexValue; }},
    {"MaxStreams", "maxVertexInputBindings, at most 16",
     [](D d, C c) { c.MaxStreams = std::min(d.limits.maxVertexInputBindings, d3d8MaxStreams); }},
    {"MaxStreamStride", "maxVertexInputBindingStride",
     [](D d, C c) { c.MaxStreamStride = d.limits.maxVertexInputBindingStride; }},
    {"VertexShaderVersion", "every device: 1.1", [](D, C c) { c.VertexShaderVersion = vertexShader1_1; }},
    {"MaxVertexShaderConst", "maxUniformBufferRange / 16, at most 256",
     [](D d, C c) {
         // The division turns bytes into whole constants and drops a remainder: 2048 bytes give
         // 128. Vulkan requires a range of at least 16384 bytes, which gives 1024, so a conforming
         // device ends at the ceiling of 256.
         c.MaxVertexShaderConst =
             std::min(d.limits.maxUniformBufferRange / bytesPerShaderConst, d3d8MaxVertexShaderConst);
     }},
    {"PixelShaderVersion", "every device: 1.4", [](D, C c) { c.PixelShaderVersion = pixelShader1_4; }},
    {"MaxPixelShaderValue", "every device: largest 32-bit float",
     [](D, C c) { c.MaxPixelShaderValue = std::numeric_limits<float>::max(); }},
};

}  // namespace

// The span stays valid for the life of the program, since the table is a constant of this
// namespace. A caller that runs the rows itself must test `fill` for null, as adapterCaps does.
std::span<const CapsRow> capsMapping()
{
    return rows;
}

// Returns the record by value and keeps nothing between calls, so the same device and ordinal give
// the same caps.
D3DCAPS8 adapterCaps(const DeviceProperties& device, UINT adapterOrdinal)
{
    // Zeroed first, so that a field whose row has no lambda holds 0 and not an indeterminate
    // value.
    D3DCAPS8 caps{};
    // The null test is needed for the AdapterOrdinal row: calling its null pointer would be
    // undefined behaviour.
    for (const CapsRow& row : rows)
        if (row.fill)
            row.fill(device, caps);
    // Comes from the caller because `fill` receives only the device, which does not know its place
    // in the adapter list.
    caps.AdapterOrdinal = adapterOrdinal;
    return caps;
}

}  // namespace vexil::d3d::vulkan
