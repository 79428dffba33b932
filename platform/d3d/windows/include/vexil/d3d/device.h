#pragma once

// The Windows build's device interfaces: the system's own, declared in mingw-w64's d3d8.h with
// the Direct3D object.

#include <vexil/d3d/d3d8.h>
