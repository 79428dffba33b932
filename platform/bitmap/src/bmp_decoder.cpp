#include "bmp_decoder_internal.h"

#include "bmp_format.h"
#include "bmp_rle.h"
#include "bmp_rows.h"

namespace vexil::bitmap {
namespace detail {
namespace {

void decodeRows(const BmpFormat& format, const std::uint8_t* data, std::uint32_t* pixels)
{
    const RowConverter converter = RowConverter::create(format);
    const auto width = static_cast<std::size_t>(format.width);
    for (int row = 0; row < format.height; ++row) {
        const int targetRow = format.topDown ? row : format.height - 1 - row;
        converter.convert(data + format.rowStride * static_cast<std::size_t>(row),
                          pixels + width * static_cast<std::size_t>(targetRow), format.width);
    }
}

}  // namespace

DecodeResult decodeBmpPrefilled(std::span<const std::uint8_t> bytes, const DecodeLimits& limits,
                                std::uint32_t prefill)
{
    Result<BmpFormat> header = readBmpFormat(bytes, limits);
    if (!header.ok) {
        return DecodeResult::failure(std::move(header.error));
    }
    const BmpFormat& format = header.value;

    Picture picture;
    picture.width = format.width;
    picture.height = format.height;
    // readBmpFormat kept width x height within the limits.
    picture.pixels.assign(static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height), prefill);

    switch (format.encoding) {
    case BmpEncoding::palette:
    case BmpEncoding::rgb24:
    case BmpEncoding::bitFields:
        decodeRows(format, bytes.data() + format.dataOffset, picture.pixels.data());
        break;
    case BmpEncoding::rle4:
    case BmpEncoding::rle8:
    case BmpEncoding::rle24:
        if (Result<void> rows = decodeRle(format, bytes.subspan(format.dataOffset), picture.pixels.data());
            !rows.ok) {
            return DecodeResult::failure(std::move(rows.error));
        }
        break;
    }
    return DecodeResult::success(std::move(picture));
}

}  // namespace detail

DecodeResult decodeBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    return detail::decodeBmpPrefilled(bytes, limits, 0);
}

}  // namespace vexil::bitmap
