// The portable code calls Direct3DCreate8 by its own name; in the Windows build that name answers
// from the system's d3d8.dll, opened at run time (see system_direct3d.cpp).

#include <vexil/d3d/system_direct3d.h>

IDirect3D8* WINAPI Direct3DCreate8(UINT SDKVersion)
{
    return vexil::d3d::createSystemDirect3D(SDKVersion);
}
