#pragma once

#include "render_state_saver.h"

#include <vexil/d3d/d3dx8.h>

#include <array>
#include <optional>

namespace vexil::d3d {

class DeviceServices;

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
    explicit SoftwareSprite(DeviceServices& device);
    ~SoftwareSprite() override;

    bool begun() const { return blendStates_.has_value(); }

    DeviceServices& device_;
    // Between Begin and End: the blend states Begin found, put back by End.
    std::optional<RenderStateSaver<3>> blendStates_;
    // Stage 0's MAGFILTER and MINFILTER before Begin, which sets both to linear.
    std::array<DWORD, 2> savedFilters_{};
};

}  // namespace vexil::d3d
