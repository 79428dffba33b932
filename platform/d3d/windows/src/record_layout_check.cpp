// The two declarations of the records side by side: ours (platform/d3d/include, which the Linux
// build and its tests use) and the system's (mingw-w64's d3d8.h, which the Windows program hands
// to the report writer). Every field the writer reads has to sit at the same offset with the same
// size in both; a field that drifts in either fails the build. Nothing here runs.
//
// As a whole the records are equal in the 32-bit build. The 64-bit declaration is not packed to
// 4 bytes, so its 8-aligned LARGE_INTEGER rounds the identity record up to 1072 bytes: the same
// fields with only padding behind them.

// Our declarations first, in a namespace of their own, before the system headers define their
// names and the macros (TRUE, S_OK, MAX_DEVICE_IDENTIFIER_STRING, the flags) that would clash.
// The standard headers they use are included outside it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace ours {
#include "../../include/vexil/d3d/caps.h"
}  // namespace ours

#include <windows.h>

#include <d3d8.h>

namespace {

// The system's record is ours plus at most the padding its own alignment puts at the end.
template <class Ours, class System>
constexpr bool sameRecordSize()
{
    return sizeof(System) == (sizeof(Ours) + alignof(System) - 1) / alignof(System) * alignof(System);
}

#define VEXIL_SAME_FIELD(record, field)                                               \
    static_assert(offsetof(ours::record, field) == offsetof(::record, field),         \
                  #record "::" #field " sits elsewhere in the system's declaration"); \
    static_assert(sizeof(ours::record::field) == sizeof(::record::field),             \
                  #record "::" #field " has another size in the system's declaration")

VEXIL_SAME_FIELD(D3DADAPTER_IDENTIFIER8, Driver);
VEXIL_SAME_FIELD(D3DADAPTER_IDENTIFIER8, Description);
VEXIL_SAME_FIELD(D3DADAPTER_IDENTIFIER8, DriverVersion);
VEXIL_SAME_FIELD(D3DADAPTER_IDENTIFIER8, VendorId);
VEXIL_SAME_FIELD(D3DADAPTER_IDENTIFIER8, DeviceId);
VEXIL_SAME_FIELD(D3DADAPTER_IDENTIFIER8, SubSysId);
VEXIL_SAME_FIELD(D3DADAPTER_IDENTIFIER8, Revision);
VEXIL_SAME_FIELD(D3DADAPTER_IDENTIFIER8, DeviceIdentifier);
VEXIL_SAME_FIELD(D3DADAPTER_IDENTIFIER8, WHQLLevel);
static_assert(sameRecordSize<ours::D3DADAPTER_IDENTIFIER8, ::D3DADAPTER_IDENTIFIER8>());
#ifdef __i386__
static_assert(sizeof(ours::D3DADAPTER_IDENTIFIER8) == sizeof(::D3DADAPTER_IDENTIFIER8));
#endif

// The parts of the identity record's compound fields that the writer reads.
static_assert(offsetof(ours::LARGE_INTEGER, LowPart) == offsetof(::LARGE_INTEGER, LowPart));
static_assert(offsetof(ours::LARGE_INTEGER, HighPart) == offsetof(::LARGE_INTEGER, HighPart));
static_assert(sizeof(ours::LARGE_INTEGER) == sizeof(::LARGE_INTEGER));  // alignment: see above
static_assert(offsetof(ours::GUID, Data1) == offsetof(::GUID, Data1));
static_assert(offsetof(ours::GUID, Data2) == offsetof(::GUID, Data2));
static_assert(offsetof(ours::GUID, Data3) == offsetof(::GUID, Data3));
static_assert(offsetof(ours::GUID, Data4) == offsetof(::GUID, Data4));
static_assert(sizeof(ours::GUID) == sizeof(::GUID));

// clang-format off
VEXIL_SAME_FIELD(D3DCAPS8, DeviceType);
VEXIL_SAME_FIELD(D3DCAPS8, AdapterOrdinal);
VEXIL_SAME_FIELD(D3DCAPS8, Caps);
VEXIL_SAME_FIELD(D3DCAPS8, Caps2);
VEXIL_SAME_FIELD(D3DCAPS8, Caps3);
VEXIL_SAME_FIELD(D3DCAPS8, PresentationIntervals);
VEXIL_SAME_FIELD(D3DCAPS8, CursorCaps);
VEXIL_SAME_FIELD(D3DCAPS8, DevCaps);
VEXIL_SAME_FIELD(D3DCAPS8, PrimitiveMiscCaps);
VEXIL_SAME_FIELD(D3DCAPS8, RasterCaps);
VEXIL_SAME_FIELD(D3DCAPS8, ZCmpCaps);
VEXIL_SAME_FIELD(D3DCAPS8, SrcBlendCaps);
VEXIL_SAME_FIELD(D3DCAPS8, DestBlendCaps);
VEXIL_SAME_FIELD(D3DCAPS8, AlphaCmpCaps);
VEXIL_SAME_FIELD(D3DCAPS8, ShadeCaps);
VEXIL_SAME_FIELD(D3DCAPS8, TextureCaps);
VEXIL_SAME_FIELD(D3DCAPS8, TextureFilterCaps);
VEXIL_SAME_FIELD(D3DCAPS8, CubeTextureFilterCaps);
VEXIL_SAME_FIELD(D3DCAPS8, VolumeTextureFilterCaps);
VEXIL_SAME_FIELD(D3DCAPS8, TextureAddressCaps);
VEXIL_SAME_FIELD(D3DCAPS8, VolumeTextureAddressCaps);
VEXIL_SAME_FIELD(D3DCAPS8, LineCaps);
VEXIL_SAME_FIELD(D3DCAPS8, MaxTextureWidth);
VEXIL_SAME_FIELD(D3DCAPS8, MaxTextureHeight);
VEXIL_SAME_FIELD(D3DCAPS8, MaxVolumeExtent);
VEXIL_SAME_FIELD(D3DCAPS8, MaxTextureRepeat);
VEXIL_SAME_FIELD(D3DCAPS8, MaxTextureAspectRatio);
VEXIL_SAME_FIELD(D3DCAPS8, MaxAnisotropy);
VEXIL_SAME_FIELD(D3DCAPS8, MaxVertexW);
VEXIL_SAME_FIELD(D3DCAPS8, GuardBandLeft);
VEXIL_SAME_FIELD(D3DCAPS8, GuardBandTop);
VEXIL_SAME_FIELD(D3DCAPS8, GuardBandRight);
VEXIL_SAME_FIELD(D3DCAPS8, GuardBandBottom);
VEXIL_SAME_FIELD(D3DCAPS8, ExtentsAdjust);
VEXIL_SAME_FIELD(D3DCAPS8, StencilCaps);
VEXIL_SAME_FIELD(D3DCAPS8, FVFCaps);
VEXIL_SAME_FIELD(D3DCAPS8, TextureOpCaps);
VEXIL_SAME_FIELD(D3DCAPS8, MaxTextureBlendStages);
VEXIL_SAME_FIELD(D3DCAPS8, MaxSimultaneousTextures);
VEXIL_SAME_FIELD(D3DCAPS8, VertexProcessingCaps);
VEXIL_SAME_FIELD(D3DCAPS8, MaxActiveLights);
VEXIL_SAME_FIELD(D3DCAPS8, MaxUserClipPlanes);
VEXIL_SAME_FIELD(D3DCAPS8, MaxVertexBlendMatrices);
VEXIL_SAME_FIELD(D3DCAPS8, MaxVertexBlendMatrixIndex);
VEXIL_SAME_FIELD(D3DCAPS8, MaxPointSize);
VEXIL_SAME_FIELD(D3DCAPS8, MaxPrimitiveCount);
VEXIL_SAME_FIELD(D3DCAPS8, MaxVertexIndex);
VEXIL_SAME_FIELD(D3DCAPS8, MaxStreams);
VEXIL_SAME_FIELD(D3DCAPS8, MaxStreamStride);
VEXIL_SAME_FIELD(D3DCAPS8, VertexShaderVersion);
VEXIL_SAME_FIELD(D3DCAPS8, MaxVertexShaderConst);
VEXIL_SAME_FIELD(D3DCAPS8, PixelShaderVersion);
VEXIL_SAME_FIELD(D3DCAPS8, MaxPixelShaderValue);
// clang-format on
static_assert(sizeof(ours::D3DCAPS8) == sizeof(::D3DCAPS8));

}  // namespace
