#pragma once

// Direct3D 8 of the system: d3d8.dll, opened when the first object is asked for.

#include <vexil/d3d/direct3d_api.h>

namespace vexil::d3d {

// What the library's Direct3DCreate8 returns; nullptr when that is none, and also when there is
// no d3d8.dll to be found or it has no such entry (disabled in Wine, a system without DirectX 8).
[[nodiscard]] IDirect3D8* createSystemDirect3D(UINT sdkVersion);

// The system's Direct3D for the components that are handed a Direct3DApi (AdapterSheet's driver).
// There is no D3DX library behind it: its D3DX calls fail with D3DERR_NOTAVAILABLE.
Direct3DApi& systemDirect3D();

}  // namespace vexil::d3d
