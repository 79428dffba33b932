#pragma once

#include <vexil/bitmap/picture.h>
#include <vexil/d3d/d3dx8.h>

#include <string>

namespace vexil::d3d {

class SoftwareDevice;

struct TextureRequest {
    UINT width = 0;   // 0: the picture's width
    UINT height = 0;  // 0: the picture's height
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    D3DCOLOR colourKey = 0;  // 0: none
};

// An A8R8G8B8 texture holding the picture unscaled from texel (0, 0); texels beyond the picture
// are transparent black, texels of exactly the colour key too. On failure reason says why.
HRESULT createTextureFromPicture(SoftwareDevice& device, const bitmap::Picture& picture,
                                 const TextureRequest& request, IDirect3DTexture8** texture, std::string& reason);

}  // namespace vexil::d3d
