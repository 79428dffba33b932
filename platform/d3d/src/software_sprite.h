#pragma once

#include <vexil/d3d/d3dx8.h>

namespace vexil::d3d {

class SoftwareDevice;

class SoftwareSprite final : public ID3DXSprite {
public:
    static HRESULT create(IDirect3DDevice8* device, ID3DXSprite** sprite);

    HRESULT GetDevice(IDirect3DDevice8** ppDevice) override;
    HRESULT Begin() override;
    HRESULT Draw(IDirect3DTexture8* pSrcTexture, const RECT* pSrcRect, const D3DXVECTOR2* pScaling,
                 const D3DXVECTOR2* pRotationCenter, FLOAT Rotation, const D3DXVECTOR2* pTranslation,
                 D3DCOLOR Color) override;
    HRESULT End() override;

private:
    explicit SoftwareSprite(SoftwareDevice& device);
    ~SoftwareSprite() override;

    SoftwareDevice& device_;
    bool begun_ = false;
    // The blend states Begin found, put back by End.
    DWORD savedEnable_ = 0;
    DWORD savedSource_ = 0;
    DWORD savedDestination_ = 0;
};

}  // namespace vexil::d3d
