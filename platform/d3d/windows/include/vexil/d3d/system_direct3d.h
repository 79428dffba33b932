#pragma once

// Direct3D 8 of the system: d3d8.dll, opened when the first object is asked for.

#include <vexil/d3d/d3d8.h>

namespace vexil::d3d {

// What the library's Direct3DCreate8 returns; nullptr when that is none, and also when there is
// no d3d8.dll to be found or it has no such entry (disabled in Wine, a system without DirectX 8).
[[nodiscard]] IDirect3D8* createSystemDirect3D(UINT sdkVersion);

}  // namespace vexil::d3d
