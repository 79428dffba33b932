#include "bmp_decoder_internal.h"

#include "bmp_format.h"
#include "bmp_rle.h"
#include "bmp_rows.h"
#include "colour_key.h"

namespace vexil::bitmap {
namespace detail {
namespace {

// One pass over the file's rows: each row is converted into its place and keyed while it is
// still in the cache.
void decodeRows(const BmpFormat& format, const std::uint8_t* data, const PixelRows& rows, std::uint32_t colourKey)
{
    const RowConverter converter = RowConverter::create(format);
    for (int row = 0; row < format.height; ++row) {
        const int targetRow = format.topDown ? row : format.height - 1 - row;
        std::uint32_t* target = rows.pixels + rows.stride * static_cast<std::size_t>(targetRow);
        converter.convert(data + format.rowStride * static_cast<std::size_t>(row), target, format.width);
        if (colourKey != 0) {
            applyColourKey(target, format.width, colourKey);
        }
    }
}

}  // namespace

Result<void> decodeBmpInto(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t colourKey,
                           const RowsFor& rowsFor)
{
    Result<BmpFormat> header = readBmpFormat(bytes, limits);
    if (!header.ok) {
        return Result<void>::failure(std::move(header.error));
    }
    const BmpFormat& format = header.value;
    Result<PixelRows> rows = rowsFor(format.width, format.height);
    if (!rows.ok) {
        return Result<void>::failure(std::move(rows.error));
    }

    switch (format.encoding) {
    case BmpEncoding::palette:
    case BmpEncoding::rgb24:
    case BmpEncoding::bitFields:
        decodeRows(format, bytes.data() + format.dataOffset, rows.value, colourKey);
        break;
    case BmpEncoding::rle4:
    case BmpEncoding::rle8:
    case BmpEncoding::rle24:
        if (Result<void> decoded =
                decodeRle(format, bytes.subspan(format.dataOffset), rows.value.pixels, rows.value.stride);
            !decoded.ok) {
            return decoded;
        }
        if (colourKey != 0) {
            for (int y = 0; y < format.height; ++y) {
                applyColourKey(rows.value.pixels + rows.value.stride * static_cast<std::size_t>(y), format.width,
                               colourKey);
            }
        }
        break;
    }
    return Result<void>::success();
}

Result<PictureSize> checkBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    Result<BmpFormat> header = readBmpFormat(bytes, limits);
    if (!header.ok) {
        return Result<PictureSize>::failure(std::move(header.error));
    }
    const BmpFormat& format = header.value;
    switch (format.encoding) {
    case BmpEncoding::palette:
    case BmpEncoding::rgb24:
    case BmpEncoding::bitFields:
        // The header check found the rows all there; converting them cannot fail.
        return Result<PictureSize>::success({format.width, format.height});
    case BmpEncoding::rle4:
    case BmpEncoding::rle8:
    case BmpEncoding::rle24:
        break;
    }
    // Runs can break anywhere: only decoding them tells.
    DecodeResult decoded = decodeBmp(bytes, limits);
    if (!decoded.ok) {
        return Result<PictureSize>::failure(std::move(decoded.error));
    }
    return Result<PictureSize>::success({decoded.value.width, decoded.value.height});
}

DecodeResult decodeBmpPrefilled(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t prefill)
{
    Picture picture;
    Result<void> decoded = decodeBmpInto(bytes, limits, 0, [&](int width, int height) {
        picture.width = width;
        picture.height = height;
        // readBmpFormat kept width x height within the limits.
        picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), prefill);
        return Result<PixelRows>::success({picture.pixels.data(), static_cast<std::size_t>(width)});
    });
    if (!decoded.ok) {
        return DecodeResult::failure(std::move(decoded.error));
    }
    return DecodeResult::success(std::move(picture));
}

}  // namespace detail

DecodeResult decodeBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    return detail::decodeBmpPrefilled(bytes, limits, 0);
}

}  // namespace vexil::bitmap
