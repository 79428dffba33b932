#pragma once

// The BMP decoder's entry points behind decodePicture and friends, and its test seam.

#include "vexil/bitmap/decode_control.h"
#include "vexil/bitmap/picture.h"

#include <cstdint>
#include <span>
#include <string>

namespace vexil::bitmap::detail {

// A run-length encoded picture of more pixels than this must have at least half of them written
// by its runs. Skips and an early end are legitimate, but a few bytes that claim a gigabyte of
// picture and describe none of it are a size bomb.
inline constexpr std::int64_t sparsePictureFloor = std::int64_t{1} << 24;

// Why a picture of `pixels` pixels whose file can describe only `described` of them is refused
// (every format's size bomb, in one wording); empty when it may load.
inline std::string sparsePictureRefusal(std::int64_t pixels, std::int64_t described)
{
    if (pixels > sparsePictureFloor && (pixels - described) * 2 > pixels) {
        return "the file describes only " + std::to_string(described) + " of the picture's " + std::to_string(pixels) +
               " pixels";
    }
    return {};
}

// decodePictureInto for BMP file bytes.
Result<void> decodeBmpInto(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t colorKey,
                           const RowsFor& rowsFor, DecodeControl* control);

// The bytes a BMP file's pixels end at, from its headers; fileSize when they do not tell.
std::uint64_t bmpBytesNeeded(std::span<const std::uint8_t> head, std::uint64_t fileSize);

// checkPicture for BMP file bytes: the headers, and for run-length encoded pixels one pass over
// the codes that writes no pixel.
Result<PictureSize> checkBmp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);

// decodeBmp, but the pixel buffer starts out filled with `prefill` instead of zero. Two decodes
// with different prefills that give the same picture prove that the decoder wrote every pixel.
DecodeResult decodeBmpPrefilled(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t prefill);

}  // namespace vexil::bitmap::detail
