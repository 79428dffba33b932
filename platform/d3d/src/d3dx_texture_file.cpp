// D3DXCreateTextureFromFileInMemoryEx: file bytes through our picture decoder into a texture.

#include "d3dx_error.h"
#include "pixel_buffer.h"
#include "software_device.h"
#include "texture_from_picture.h"

#include <vexil/bitmap/picture.h>

#include <algorithm>
#include <cstring>

namespace {

D3DXIMAGE_FILEFORMAT fileFormatOf(const std::uint8_t* bytes, UINT size)
{
    static constexpr std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
    if (size >= 4 && std::memcmp(bytes, png, 4) == 0)
        return D3DXIFF_PNG;
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return D3DXIFF_JPG;
    return D3DXIFF_BMP;
}

UINT requestedSide(UINT value)
{
    return value == D3DX_DEFAULT ? 0 : value;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* pDevice, const void* pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT, DWORD Usage, D3DFORMAT, D3DPOOL Pool,
                                            DWORD, DWORD, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY*, IDirect3DTexture8** ppTexture)
{
    using namespace vexil::d3d;
    if (ppTexture)
        *ppTexture = nullptr;
    SoftwareDevice* device = SoftwareDevice::from(pDevice);
    if (!device || !ppTexture || !pSrcData || SrcDataSize == 0) {
        setD3DXError("No device, no data or no place for the texture.");
        return D3DERR_INVALIDCALL;
    }
    // The texture is always A8R8G8B8 (the closest format to any the caller asks for) and has
    // one level: sprites draw level 0 only.
    TextureRequest request;
    request.width = requestedSide(Width);
    request.height = requestedSide(Height);
    request.usage = Usage;
    request.pool = Pool;
    request.colourKey = ColorKey;

    const auto* bytes = static_cast<const std::uint8_t*>(pSrcData);
    vexil::bitmap::DecodeLimits limits;
    limits.maxWidth = kMaxTextureSize;
    limits.maxHeight = kMaxTextureSize;
    vexil::bitmap::DecodeResult decoded = vexil::bitmap::decodePicture({bytes, SrcDataSize}, limits);
    if (!decoded.ok) {
        setD3DXError(decoded.error.empty() ? std::string("The picture cannot be read.") : decoded.error);
        return D3DXERR_INVALIDDATA;
    }
    std::string reason;
    HRESULT hr = createTextureFromPicture(*device, decoded.value, request, ppTexture, reason);
    setD3DXError(std::move(reason));
    if (FAILED(hr))
        return hr;
    if (pSrcInfo) {
        const auto& pixels = decoded.value.pixels;
        const bool opaque = std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p >> 24 == 0xFF; });
        *pSrcInfo = {UINT(decoded.value.width), UINT(decoded.value.height), 1, 1,
                     opaque ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, fileFormatOf(bytes, SrcDataSize)};
    }
    return D3D_OK;
}
