#pragma once

// The capability record of the software device, shared by the Direct3D object and the device.

#include <vexil/d3d/caps.h>

#include <cstdint>

namespace vexil::d3d {

// What limits a software device is memory, not the side of a surface: any side up to 65,536
// pixels, and at most 2^28 pixels (1 GiB at 32 bits) in one texture or surface.
constexpr UINT softwareMaxTextureSize = 65536;
constexpr std::uint64_t softwareMaxTexels = std::uint64_t{1} << 28;

// What the software device really supports, as its HAL capability record. Anything it does not
// do is 0, so a caller that checks a flag never takes a path the device cannot render.
D3DCAPS8 softwareDeviceCaps(UINT adapterOrdinal);

}  // namespace vexil::d3d
