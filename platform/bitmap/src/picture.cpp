/*
 * Recognises a picture's format from its bytes and passes the work to that format's functions. The
 * three entry points share the lookup and the error for unknown formats; they differ in whether
 * pixels go to a new Picture, to rows the caller provides, or nowhere because only the size is
 * wanted.
 */
#include "vexil/bitmap/picture.h"

#include "qt_picture.h"
#include "vexil/bitmap/picture_format.h"

namespace vexil::bitmap {

DecodeResult decodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    const PictureFormat* format = findPictureFormat(bytes);
    if (format == nullptr) {
        return DecodeResult::failure(detail::unsupportedFormatReason(bytes));
    }
    Picture picture;
    // The 0 means no colour key, and the null control leaves this decode without one.
    Result<void> decoded = format->decodeInto(
        bytes, limits, 0,
        [&](int width, int height) {
            picture.width = width;
            picture.height = height;
            // The size passed the limits before it came here.
            picture.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
            // Rows lie end to end, so the stride is the width, counted in pixels. The decoder
            // writes straight into the vector.
            return Result<PixelRows>::success({picture.pixels.data(), static_cast<std::size_t>(width)});
        },
        nullptr);
    // A failed decode discards the picture, including rows already written.
    if (!decoded.ok) {
        return DecodeResult::failure(std::move(decoded.error));
    }
    return DecodeResult::success(std::move(picture));
}

Result<void> decodePictureInto(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t colorKey,
                               const RowsFor& rowsFor, DecodeControl* control)
{
    const PictureFormat* format = findPictureFormat(bytes);
    if (format == nullptr) {
        return Result<void>::failure(detail::unsupportedFormatReason(bytes));
    }
    return format->decodeInto(bytes, limits, colorKey, rowsFor, control);
}

Result<PictureSize> checkPicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    const PictureFormat* format = findPictureFormat(bytes);
    if (format == nullptr) {
        return Result<PictureSize>::failure(detail::unsupportedFormatReason(bytes));
    }
    return format->check(bytes, limits);
}

}  // namespace vexil::bitmap
