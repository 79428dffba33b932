/*
 * Draws textured rectangles into the device's current render target with software blending. Begin
 * saves the device's blend states and stage 0 filters and sets its own, Draw reads the states back
 * from the device to choose a sampler and a blender, and End restores what Begin found. Because
 * the states live in the device, changes a caller makes between Begin and Draw take effect. A Draw
 * outside the pair wraps itself in its own Begin and End.
 */
#include "software_sprite.h"

#include "device_services.h"
#include "hand_out.h"
#include "raster/sprite_raster.h"
#include "software_texture.h"

#include <cmath>
#include <new>

namespace vexil::d3d {

SoftwareSprite::SoftwareSprite(DeviceServices& device) : device_(device)
{
    device_.device().AddRef();
}

SoftwareSprite::~SoftwareSprite()
{
    // An open Begin is ended while the device is still held.
    if (begun())
        End();
    device_.device().Release();
}

HRESULT SoftwareSprite::create(IDirect3DDevice8* device, ID3DXSprite** sprite)
{
    if (!sprite)
        return D3DERR_INVALIDCALL;
    *sprite = nullptr;
    // Gives null for a device that is not ours, which is refused because drawing needs the
    // internal interface.
    DeviceServices* ours = DeviceServices::from(device);
    if (!ours)
        return D3DERR_INVALIDCALL;
    auto* created = new (std::nothrow) SoftwareSprite(*ours);
    if (!created)
        return E_OUTOFMEMORY;
    *sprite = created;
    return D3D_OK;
}

HRESULT SoftwareSprite::GetDevice(IDirect3DDevice8** ppDevice)
{
    return handOut<IDirect3DDevice8>(&device_.device(), ppDevice);
}

HRESULT SoftwareSprite::Begin()
{
    if (begun())
        return D3DERR_INVALIDCALL;
    // Must come before the three SetRenderState calls, since it records the values they overwrite.
    // Filling the optional is also what makes begun() true.
    blendStates_.emplace(device_, std::array{D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND});
    device_.device().SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_.device().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_.device().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Scaled sprites are filtered unless the caller asks for point sampling after Begin.
    savedFilters_ = {device_.stageState(D3DTSS_MAGFILTER), device_.stageState(D3DTSS_MINFILTER)};
    device_.device().SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device_.device().SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    return D3D_OK;
}

HRESULT SoftwareSprite::End()
{
    if (!begun())
        return D3DERR_INVALIDCALL;
    // Destroying the saver puts the three blend states back, and leaves begun() false so that a
    // second End fails.
    blendStates_.reset();
    device_.device().SetTextureStageState(0, D3DTSS_MAGFILTER, savedFilters_[0]);
    device_.device().SetTextureStageState(0, D3DTSS_MINFILTER, savedFilters_[1]);
    return D3D_OK;
}

HRESULT SoftwareSprite::Draw(IDirect3DTexture8* pSrcTexture, const RECT* pSrcRect, const D3DXVECTOR2* pScaling,
                             const D3DXVECTOR2* pRotationCenter, FLOAT Rotation, const D3DXVECTOR2* pTranslation,
                             D3DCOLOR Color)
{
    SoftwareTexture* texture = SoftwareTexture::from(pSrcTexture);
    // The texture must belong to this very device; one from another software device is refused
    // too.
    if (!texture || &texture->device() != &device_)
        return D3DERR_INVALIDCALL;
    PixelBuffer& texels = texture->pixels();
    PixelBuffer& target = device_.renderTarget();
    // A locked buffer may be in the middle of being written by the program, so neither end of the
    // copy may be locked.
    if (texels.locked || target.locked)
        return D3DERR_INVALIDCALL;
    raster::SpriteGeometry geometry;
    geometry.source = pSrcRect ? *pSrcRect : RECT{0, 0, texels.width(), texels.height()};
    // Empty or reversed rectangles are refused: left 8 with right 8 fails, and so does left 8 with
    // right 4. Bounds against the texture are not tested here.
    if (geometry.source.left >= geometry.source.right || geometry.source.top >= geometry.source.bottom)
        return D3DERR_INVALIDCALL;
    if (pScaling) {
        geometry.scaleX = pScaling->x;
        geometry.scaleY = pScaling->y;
    }
    if (pRotationCenter) {
        geometry.centreX = pRotationCenter->x;
        geometry.centreY = pRotationCenter->y;
    }
    geometry.rotation = Rotation;
    if (pTranslation) {
        geometry.translateX = pTranslation->x;
        geometry.translateY = pTranslation->y;
    }

    // Outside Begin and End a draw blends as if it were between them.
    const bool implicitScene = !begun();
    // Has to run before the states are read below. It sets both filters to linear, so a draw
    // outside Begin and End samples bilinearly whatever filter the caller had set.
    if (implicitScene)
        Begin();
    // A sprite drawn larger than its texels samples as MAGFILTER says, a smaller one as MINFILTER.
    const bool magnified = std::abs(geometry.scaleX) >= 1.0f && std::abs(geometry.scaleY) >= 1.0f;
    const DWORD filter = device_.stageState(magnified ? D3DTSS_MAGFILTER : D3DTSS_MINFILTER);
    geometry.sampling = (filter == D3DTEXF_POINT || filter == D3DTEXF_NONE) ? raster::Sampling::point
                                                                            : raster::Sampling::bilinear;
    const raster::BlendChoice blend =
        raster::chooseSpanBlender(target.format(), device_.renderState(D3DRS_ALPHABLENDENABLE),
                                  device_.renderState(D3DRS_SRCBLEND), device_.renderState(D3DRS_DESTBLEND), Color);
    // Stays an error when no blender fits the target format and states, or when the rasterizer
    // declines. The result is kept rather than returned at once, so that the implicit End still
    // restores the states.
    HRESULT result = D3DERR_INVALIDCALL;
    if (blend.blend && raster::drawSprite(target, texels, geometry, blend))
        result = D3D_OK;
    if (implicitScene)
        End();
    return result;
}

}  // namespace vexil::d3d

HRESULT D3DXCreateSprite(IDirect3DDevice8* pDevice, ID3DXSprite** ppSprite)
{
    return vexil::d3d::SoftwareSprite::create(pDevice, ppSprite);
}
