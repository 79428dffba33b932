#include "texture_from_picture.h"

#include "software_device.h"
#include "software_texture.h"

#include <algorithm>
#include <cstring>

namespace vexil::d3d {

HRESULT createTextureFromPicture(SoftwareDevice& device, const bitmap::Picture& picture,
                                 const TextureRequest& request, IDirect3DTexture8** texture, std::string& reason)
{
    *texture = nullptr;
    if (picture.width < 1 || picture.height < 1 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height)) {
        reason = "The picture is empty.";
        return D3DXERR_INVALIDDATA;
    }
    const UINT width = request.width ? request.width : UINT(picture.width);
    const UINT height = request.height ? request.height : UINT(picture.height);
    if (width > UINT(kMaxTextureSize) || height > UINT(kMaxTextureSize)) {
        reason = "The picture is " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels; a texture can be at most " + std::to_string(kMaxTextureSize) + " x " +
                 std::to_string(kMaxTextureSize) + ".";
        return D3DERR_NOTAVAILABLE;
    }
    vexil::d3d::ComPtr<IDirect3DTexture8> created;
    if (HRESULT hr = device.CreateTexture(width, height, 1, request.usage, D3DFMT_A8R8G8B8, request.pool,
                                          created.put());
        FAILED(hr)) {
        reason = hr == E_OUTOFMEMORY ? "Not enough memory for the texture." : "The texture cannot be created.";
        return hr;
    }
    PixelBuffer& texels = SoftwareTexture::from(created.get())->pixels();
    const int copyWidth = std::min(int(width), picture.width);
    const int copyHeight = std::min(int(height), picture.height);
    const std::uint32_t key = request.colourKey;
    for (int y = 0; y < copyHeight; ++y) {
        const std::uint32_t* source = picture.pixels.data() + std::size_t(y) * std::size_t(picture.width);
        auto* target = reinterpret_cast<std::uint32_t*>(texels.row(y));
        if (key == 0) {
            std::memcpy(target, source, std::size_t(copyWidth) * 4);
        } else {
            for (int x = 0; x < copyWidth; ++x)
                target[x] = source[x] == key ? 0u : source[x];
        }
    }
    *texture = created.detach();
    reason.clear();
    return D3D_OK;
}

}  // namespace vexil::d3d
