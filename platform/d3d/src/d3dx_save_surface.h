#pragma once

#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/d3dx_result.h>

namespace vexil::d3d {

// D3DXSaveSurfaceToFileA (palette aside), saying why a save fails.
Result<void, D3DXFailure> saveSurfaceToFile(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface,
                                            const RECT* rect);

}  // namespace vexil::d3d
