#pragma once

// What the Direct3D object asks of the software device: the desktop's mode and a new device.

#include <vexil/d3d/d3d8.h>

namespace vexil::d3d {

HRESULT desktopDisplayMode(D3DDISPLAYMODE* mode);

HRESULT createSoftwareDevice(IDirect3D8* direct3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                             D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device);

}  // namespace vexil::d3d
