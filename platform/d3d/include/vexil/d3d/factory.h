#pragma once

// Where Direct3DCreate8 gets its object from. Programs never touch this; tests put a fake
// Direct3D object in place so that a caller's failure paths run for real.

#include <vexil/d3d/d3d8.h>

#include <functional>

namespace vexil::d3d {

using Direct3DFactory = std::function<IDirect3D8*(UINT sdkVersion)>;

// Makes Direct3DCreate8 call `factory` from now on and returns the factory it replaces.
// An empty factory puts the software implementation back.
Direct3DFactory setDirect3DFactory(Direct3DFactory factory);

// The software implementation: an object for SDK versions 120 and 220, nullptr for any other.
IDirect3D8* createSoftwareDirect3D(UINT sdkVersion);

}  // namespace vexil::d3d
