// D3DXCreateTextureFromFileInMemoryEx: file bytes through our picture decoder into a texture.

#include "device_services.h"
#include "pixel_buffer.h"
#include "software_texture.h"
#include "texture_from_picture.h"

#include <vexil/bitmap/picture_format.h>

#include <algorithm>

namespace {

D3DXIMAGE_FILEFORMAT fileFormatOf(const std::uint8_t* bytes, UINT size)
{
    // The number from the format table is cast straight to the enum below, so the two numberings
    // have to agree.
    static_assert(D3DXIFF_BMP == 0 && D3DXIFF_JPG == 1 && D3DXIFF_PNG == 3, "the format table's numbering");
    const vexil::bitmap::PictureFormat* format = vexil::bitmap::findPictureFormat({bytes, size});
    // Bytes that match no known format are reported as a bitmap.
    return format ? static_cast<D3DXIMAGE_FILEFORMAT>(format->d3dxFileFormat) : D3DXIFF_BMP;
}

UINT requestedSide(UINT value)
{
    // D3DX_DEFAULT becomes 0; any other side, such as 256, passes through unchanged.
    return value == D3DX_DEFAULT ? 0 : value;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* pDevice, const void* pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT, DWORD Usage, D3DFORMAT, D3DPOOL Pool, DWORD,
                                            DWORD, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                            IDirect3DTexture8** ppTexture)
{
    using namespace vexil::d3d;
    // Cleared before any check, so that a caller with a valid slot finds nullptr there after every
    // failure.
    if (ppTexture)
        *ppTexture = nullptr;
    DeviceServices* device = DeviceServices::from(pDevice);
    // A device that is not the software device gives nullptr above and is refused here like a
    // missing one.
    if (!device || !ppTexture || !pSrcData || SrcDataSize == 0)
        return D3DERR_INVALIDCALL;
    // The texture is always A8R8G8B8 (the closest format to any the caller asks for) and has
    // one level: sprites draw level 0 only.
    TextureRequest request;
    request.width = requestedSide(Width);
    request.height = requestedSide(Height);
    request.usage = Usage;
    request.pool = Pool;
    request.colorKey = ColorKey;

    const auto* bytes = static_cast<const std::uint8_t*>(pSrcData);
    // When this fails, the caller's info record stays untouched and the texture slot stays
    // nullptr.
    FileTextureResult made = createTextureFromFile(*device, {bytes, SrcDataSize}, request);
    if (!made.ok)
        return made.error.code;
    // The texels are scanned only for a caller who wants the info record.
    if (pSrcInfo) {
        // Opaque when every texel of the picture is; a keyed texel counts as transparent.
        const PixelBuffer& texels = SoftwareTexture::from(made.value.texture.get())->pixels();
        // Only what the texture holds can be looked at: it may be smaller than the picture.
        const int width = std::min(int(made.value.width), texels.width());
        // A picture 300 rows high in a texture of 256 is judged by its first 256 rows.
        const int height = std::min(int(made.value.height), texels.height());
        bool opaque = true;
        // The scan ends at the first row with a texel whose alpha is not 0xFF: 0x80FF0000 shifted
        // right by 24 gives 0x80, so the record says A8R8G8B8.
        for (int y = 0; y < height && opaque; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(texels.row(y));
            opaque = std::all_of(row, row + width, [](std::uint32_t p) { return p >> 24 == 0xFF; });
        }
        *pSrcInfo = {made.value.width,
                     made.value.height,
                     1,
                     1,
                     opaque ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8,
                     D3DRTYPE_TEXTURE,
                     fileFormatOf(bytes, SrcDataSize)};
    }
    *ppTexture = made.value.texture.detach();
    // The caller now owns the texture's reference, which detach() gave up without releasing it,
    // and must release it when done.
    return D3D_OK;
}

namespace vexil::d3d {

// Takes the same path as the D3DX call, but returns the failure with its reason and passes the
// caller's decode control on.
FileTextureResult createTextureFromFileWatched(IDirect3DDevice8* device, const void* data, UINT size, D3DCOLOR colorKey,
                                               bitmap::DecodeControl* control)
{
    DeviceServices* software = DeviceServices::from(device);
    if (!software || !data || size == 0)
        return FileTextureResult::failure({D3DERR_INVALIDCALL, "No device and no data for the texture."});
    // Only the colour key is set; sides, usage and pool keep the defaults of TextureRequest.
    TextureRequest request;
    request.colorKey = colorKey;
    return createTextureFromFile(*software, {static_cast<const std::uint8_t*>(data), size}, request, control);
}

}  // namespace vexil::d3d
