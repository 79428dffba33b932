#include "bmp_decoder_internal.h"

#include "bands.h"
#include "bmp_format.h"
#include "bmp_rle.h"
#include "bmp_rows.h"
#include "color_key.h"

namespace vexil::bitmap {
namespace detail {
namespace {

bool runLength(const BmpFormat& format)
{
    // There is no default case, so a compiler that checks switches over enums can point here when
    // an encoding is added.
    switch (format.encoding) {
    case BmpEncoding::rle4:
    case BmpEncoding::rle8:
    case BmpEncoding::rle24:
        return true;
    case BmpEncoding::palette:
    case BmpEncoding::rgb24:
    case BmpEncoding::bitFields:
        break;
    }
    return false;
}

// The headers and, for run-length pixels, the pass over the codes: everything that can refuse
// the file, before any pixel memory exists.
Result<BmpFormat> readChecked(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, DecodeControl* control)
{
    Result<BmpFormat> header = readBmpFormat(bytes, limits);
    if (!header.ok || !runLength(header.value)) {
        return header;
    }
    const BmpFormat& format = header.value;
    const Result<std::int64_t> described = scanRle(format, bytes.subspan(format.dataOffset), control);
    if (!described.ok) {
        return Result<BmpFormat>::failure(described.error);
    }
    const std::int64_t pixels = std::int64_t{format.width} * format.height;
    if (std::string refusal = sparsePictureRefusal(pixels, described.value); !refusal.empty()) {
        return Result<BmpFormat>::failure(std::move(refusal));
    }
    return header;
}

// One pass over the file's rows: each row is converted into its place and keyed while it is
// still in the cache. A big picture's rows go in bands on a few threads, which share out the
// conversion and the first touch of new pixel memory, most of the wait for a big sheet.
Result<void> decodeRows(const BmpFormat& format, const std::uint8_t* data, const PixelRows& rows,
                        std::uint32_t colorKey, DecodeControl* control)
{
    const RowConverter converter = RowConverter::create(format, colorKey);
    const bool keyRows = colorKey != 0 && !converter.keysItself();
    const RowsEnd end = forEachRow(format.width, format.height, control, [&](int row) {
        const int targetRow = format.topDown ? row : format.height - 1 - row;
        std::uint32_t* target = rows.pixels + rows.stride * static_cast<std::size_t>(targetRow);
        converter.convert(data + format.rowStride * static_cast<std::size_t>(row), target, format.width);
        if (keyRows) {
            applyColorKey(target, format.width, colorKey);
        }
        return true;
    });
    if (end == RowsEnd::cancelled) {
        return Result<void>::failure(decodeCancelledReason);
    }
    return Result<void>::success();
}

}  // namespace

Result<void> decodeBmpInto(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t colorKey,
                           const RowsFor& rowsFor, DecodeControl* control)
{
    Result<BmpFormat> header = readChecked(bytes, limits, control);
    if (!header.ok) {
        return Result<void>::failure(std::move(header.error));
    }
    const BmpFormat& format = header.value;
    // `rowsFor` may allocate, so it is called only after the checks have passed; its own failure
    // reason is handed on unchanged.
    Result<PixelRows> rows = rowsFor(format.width, format.height);
    if (!rows.ok) {
        return Result<void>::failure(std::move(rows.error));
    }
    if (runLength(format)) {
        return decodeRle(format, bytes.subspan(format.dataOffset), rows.value.pixels, rows.value.stride, colorKey,
                         control);
    }
    // A bare pointer without a length is enough here because `readBmpFormat` has confirmed that
    // the file holds every uncompressed row.
    return decodeRows(format, bytes.data() + format.dataOffset, rows.value, colorKey, control);
}

Result<PictureSize> checkBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    const Result<BmpFormat> format = readChecked(bytes, limits, nullptr);
    if (!format.ok) {
        return Result<PictureSize>::failure(format.error);
    }
    return Result<PictureSize>::success({format.value.width, format.value.height});
}

DecodeResult decodeBmpPrefilled(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t prefill)
{
    Picture picture;
    // The key 0 turns colour keying off, so pixels keep their decoded values.
    Result<void> decoded = decodeBmpInto(
        bytes, limits, 0,
        [&](int width, int height) {
            picture.width = width;
            picture.height = height;
            // readBmpFormat kept width x height within the limits.
            picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), prefill);
            // The pointer stays valid through the decode because the vector is not resized again
            // before it is moved out.
            return Result<PixelRows>::success({picture.pixels.data(), static_cast<std::size_t>(width)});
        },
        nullptr);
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
