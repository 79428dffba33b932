#pragma once

#include <vexil/bitmap/picture.h>
#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/d3dx_result.h>

#include <cstdint>
#include <span>

namespace vexil::d3d {

class DeviceServices;

struct TextureRequest {
    UINT width = 0;   // 0: the picture's width
    UINT height = 0;  // 0: the picture's height
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    D3DCOLOR colorKey = 0;  // 0: none
};

// The limits a picture must keep to become a texture: the device's texture limits.
bitmap::DecodeLimits textureDecodeLimits();

// An A8R8G8B8 texture holding the picture in the file bytes unscaled from texel (0, 0), with the
// picture's size; texels beyond the picture are transparent black, texels of exactly the colour
// key too. The picture is decoded straight into the texture in one pass, so a big sheet is held
// once. `control` (may be nullptr) sees the decode's progress and can cancel it. A failure says
// why, with the code the D3DX call returns for it: memory that runs out gives E_OUTOFMEMORY, never
// an exception.
FileTextureResult createTextureFromFile(DeviceServices& device, std::span<const std::uint8_t> file,
                                        const TextureRequest& request, bitmap::DecodeControl* control = nullptr);

}  // namespace vexil::d3d
