// Where the portable code still calls Direct3DCreate8 by its own name (before the Direct3DApi
// seam), that name answers from the system's d3d8.dll, opened at run time.

#include <vexil/d3d/system_direct3d.h>

#if !__has_include(<vexil/d3d/direct3d_api.h>)

IDirect3D8* WINAPI Direct3DCreate8(UINT SDKVersion)
{
    return vexil::d3d::createSystemDirect3D(SDKVersion);
}

#endif
