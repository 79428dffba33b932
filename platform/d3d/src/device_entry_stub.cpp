// Stands in until the software device lands: no device can be created yet.
#include "device_entry.h"

namespace vexil::d3d {

HRESULT desktopDisplayMode(D3DDISPLAYMODE* mode)
{
    if (!mode)
        return D3DERR_INVALIDCALL;
    *mode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    return D3D_OK;
}

HRESULT createSoftwareDevice(IDirect3D8*, UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                             IDirect3DDevice8** device)
{
    if (device)
        *device = nullptr;
    return D3DERR_NOTAVAILABLE;
}

}  // namespace vexil::d3d
