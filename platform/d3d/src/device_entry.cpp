/*
 * Passes device creation straight on to SoftwareDevice::create and returns its result unchanged,
 * so callers can include the entry header alone.
 */
#include "device_entry.h"

#include "software_device.h"

namespace vexil::d3d {

HRESULT createSoftwareDevice(IDirect3D8* direct3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                             D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device)
{
    return SoftwareDevice::create(direct3d, adapter, type, focusWindow, behaviorFlags, parameters, device);
}

}  // namespace vexil::d3d
