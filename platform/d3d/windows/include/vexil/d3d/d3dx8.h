#pragma once

// The Windows build links no D3DX library: AdapterSheet calls none of it, and mingw-w64 has no
// D3DX 8 headers. Declared here is only what the Direct3DApi interface names, as D3DX 8.1 has it.

#include <vexil/d3d/device.h>

struct ID3DXSprite;
struct D3DXIMAGE_INFO;

enum D3DXIMAGE_FILEFORMAT {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
};
