#pragma once

#include <vexil/d3d/d3d8.h>

namespace vexil::d3d {

// The software implementation: an object for SDK versions 120 and 220, nullptr for any other.
IDirect3D8* createSoftwareDirect3D(UINT sdkVersion);

}  // namespace vexil::d3d
