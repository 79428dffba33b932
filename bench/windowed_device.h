#pragma once

// The software device the benchmarks draw with: windowed in `window`, one X8R8G8B8 back buffer of
// width x height, made through the device's entry point as the Direct3D object makes it.

#include "device_entry.h"

#include <vexil/d3d/com_ptr.h>
#include <vexil/d3d/device.h>

namespace vexil::bench {

inline d3d::ComPtr<IDirect3DDevice8> windowedDevice(HWND window, int width, int height)
{
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = UINT(width);
    parameters.BackBufferHeight = UINT(height);
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window;
    d3d::ComPtr<IDirect3DDevice8> device;
    d3d::createSoftwareDevice(nullptr, 0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                              device.put());
    return device;
}

}  // namespace vexil::bench
