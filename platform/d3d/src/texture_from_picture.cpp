/*
 * Turns the bytes of a picture file into a texture. The decoder is given a callback, rowsFor,
 * which receives the picture's size, creates the texture, clears the texels the picture won't
 * reach and returns the memory to decode into. That memory is the texture itself when the whole
 * picture fits, or a temporary buffer whose top-left part is copied over afterwards. The public
 * function wraps this work to turn a failed heap allocation into an error result.
 */
#include "texture_from_picture.h"

#include "device_services.h"
#include "software_texture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace vexil::d3d {

namespace {

// Transparent black in the texels right of and below the picture.
void clearMargins(PixelBuffer& texels, int pictureWidth, int pictureHeight)
{
    // Bytes to clear at the right of each row: a 200 wide picture in a 256 wide texture leaves 56
    // texels, so 224 bytes. The min makes this 0, not negative, when the picture is wider than the
    // texture.
    const auto margin = std::size_t(texels.width() - std::min(texels.width(), pictureWidth)) * 4;
    for (int y = 0; y < texels.height(); ++y) {
        // Rows below the picture are cleared whole; rows beside it lose only the margin.
        if (y >= pictureHeight)
            std::memset(texels.row(y), 0, std::size_t(texels.width()) * 4);
        else if (margin != 0)
            std::memset(texels.row(y) + std::size_t(pictureWidth) * 4, 0, margin);
    }
}

FileTextureResult createTexture(DeviceServices& device, std::span<const std::uint8_t> file,
                                const TextureRequest& request, bitmap::DecodeControl* control);

}  // namespace

bitmap::DecodeLimits textureDecodeLimits()
{
    return {kMaxTextureSize, kMaxTextureSize, std::int64_t(kMaxPixels)};
}

FileTextureResult createTextureFromFile(DeviceServices& device, std::span<const std::uint8_t> file,
                                        const TextureRequest& request, bitmap::DecodeControl* control)
{
    try {
        return createTexture(device, file, request, control);
    } catch (const std::bad_alloc&) {
        // Qt's readers and the copy aside allocate on the heap.
        return FileTextureResult::failure({E_OUTOFMEMORY, "Not enough memory for the texture."});
    }
}

namespace {

FileTextureResult createTexture(DeviceServices& device, std::span<const std::uint8_t> file,
                                const TextureRequest& request, bitmap::DecodeControl* control)
{
    ComPtr<IDirect3DTexture8> created;
    bitmap::PictureSize size;
    // Stands when the decoder itself fails; rowsFor replaces it when the texture is the cause.
    HRESULT failure = D3DXERR_INVALIDDATA;
    // A texture smaller than the picture (a size the caller asked for) takes its top-left part:
    // the picture is decoded aside and that part copied.
    std::vector<std::uint32_t> aside;

    auto rowsFor = [&](int width, int height) -> Result<bitmap::PixelRows> {
        using Rows = Result<bitmap::PixelRows>;
        // Kept outside the lambda for the copy after decoding and for the size in the result.
        size = {width, height};
        const UINT textureWidth = request.width ? request.width : UINT(width);
        const UINT textureHeight = request.height ? request.height : UINT(height);
        // Both sides must fit. A 100 x 50 picture in a 64 x 64 texture fails on width, so it is
        // decoded aside, 64 x 50 texels are copied and the 14 rows below stay clear.
        const bool covers = textureWidth >= UINT(width) && textureHeight >= UINT(height);
        // Tested ahead of create, which would answer an oversized request with D3DERR_INVALIDCALL
        // instead of this code and message.
        if (!sizeFits(textureWidth, textureHeight, kMaxTextureSize)) {
            failure = D3DERR_NOTAVAILABLE;
            return Rows::failure("A texture of " + std::to_string(textureWidth) + " x " +
                                 std::to_string(textureHeight) + " texels is larger than the limit of " +
                                 std::to_string(kMaxTextureSize) + " on a side and " + std::to_string(kMaxPixels) +
                                 " texels.");
        }
        // Every texel is written below (the picture or a margin), so the memory is not cleared first.
        if (HRESULT hr = SoftwareTexture::create(device, textureWidth, textureHeight, request.usage, D3DFMT_A8R8G8B8,
                                                 request.pool, created.put(), PixelBuffer::Contents::uninitialised);
            FAILED(hr)) {
            failure = hr;
            return Rows::failure(hr == E_OUTOFMEMORY ? "Not enough memory for the texture."
                                                     : "The texture cannot be created.");
        }
        PixelBuffer& texels = SoftwareTexture::from(created.get())->pixels();
        texels.markAllWritten();
        clearMargins(texels, width, height);
        // The decoder's stride counts 32-bit texels, hence the pitch in bytes divided by 4.
        if (covers)
            return Rows::success({reinterpret_cast<std::uint32_t*>(texels.bits()), std::size_t(texels.pitch()) / 4});
        // Holds the full picture, widened to size_t before multiplying so the product can't
        // overflow an int.
        aside.resize(std::size_t(width) * std::size_t(height));
        return Rows::success({aside.data(), std::size_t(width)});
    };

    Result<void> decoded = bitmap::decodePictureInto(file, textureDecodeLimits(), request.colorKey, rowsFor, control);
    if (!decoded.ok)
        return FileTextureResult::failure(
            {failure, decoded.error.empty() ? std::string("The picture cannot be read.") : decoded.error});
    // Filled only when the texture was too small on some side; otherwise the picture is already in
    // place.
    if (!aside.empty()) {
        PixelBuffer& texels = SoftwareTexture::from(created.get())->pixels();
        const int copyWidth = std::min(texels.width(), size.width);
        const int copyHeight = std::min(texels.height(), size.height);
        // Copied row by row because the two strides differ: the source advances by the picture's
        // width, the target by the texture's own rows.
        for (int y = 0; y < copyHeight; ++y)
            std::memcpy(texels.row(y), aside.data() + std::size_t(y) * std::size_t(size.width),
                        std::size_t(copyWidth) * 4);
    }
    return FileTextureResult::success({std::move(created), UINT(size.width), UINT(size.height)});
}

}  // namespace

}  // namespace vexil::d3d
