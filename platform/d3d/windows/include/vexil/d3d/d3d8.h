#pragma once

// The Windows build's Direct3D 8 object: the system's IDirect3D8 (mingw-w64's d3d8.h), held in
// the same ComPtr as on Linux.

#include <vexil/d3d/caps.h>
#include <vexil/d3d/com_ptr.h>
