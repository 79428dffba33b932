#pragma once

// The capability record of the software device, shared by the Direct3D object and the device.

#include <vexil/d3d/caps.h>

namespace vexil::d3d {

// The largest texture side the software device accepts; texture creation refuses anything larger.
constexpr UINT softwareMaxTextureSize = 8192;

// What the software device really supports, as its HAL capability record. Anything it does not
// do is 0, so a caller that checks a flag never takes a path the device cannot render.
D3DCAPS8 softwareDeviceCaps(UINT adapterOrdinal);

}  // namespace vexil::d3d
