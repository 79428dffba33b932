#pragma once
// Mirrors a fixed public interface: names, shapes and values are its own; change only to follow it.
// The Direct3D 8 object. The device-level interfaces are declared in device.h.

#include <vexil/d3d/caps.h>
#include <vexil/d3d/types.h>
#include <vexil/d3d/unknown.h>

class IDirect3DDevice8;

class IDirect3D8 : public vexil::d3d::Unknown {
public:
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER8* pIdentifier) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) = 0;
    virtual HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                 D3DPRESENT_PARAMETERS* pPresentationParameters,
                                 IDirect3DDevice8** ppReturnedDeviceInterface) = 0;
};

// Returns a new Direct3D object for SDK versions 120 and 220, nullptr for any other.
IDirect3D8* Direct3DCreate8(UINT SDKVersion);
