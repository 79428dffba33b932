#pragma once

#include <vexil/bitmap/picture.h>
#include <vexil/d3d/d3dx8.h>

#include <cstdint>
#include <span>
#include <string>

namespace vexil::d3d {

class SoftwareDevice;

struct TextureRequest {
    UINT width = 0;   // 0: the picture's width
    UINT height = 0;  // 0: the picture's height
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    D3DCOLOR colorKey = 0;  // 0: none
};

// The limits a picture must keep to become a texture: the device's texture limits.
bitmap::DecodeLimits textureDecodeLimits();

// An A8R8G8B8 texture holding the picture in the file bytes unscaled from texel (0, 0); texels
// beyond the picture are transparent black, texels of exactly the colour key too. The picture
// is decoded straight into the texture in one pass, so a big sheet is held once. On failure
// reason says why; on success `size` is the picture's size. `control` (may be nullptr) sees the
// decode's progress and can cancel it. Memory that runs out gives E_OUTOFMEMORY, never an
// exception.
HRESULT createTextureFromFile(SoftwareDevice& device, std::span<const std::uint8_t> file, const TextureRequest& request,
                              IDirect3DTexture8** texture, std::string& reason, bitmap::PictureSize& size,
                              bitmap::DecodeControl* control = nullptr);

}  // namespace vexil::d3d
