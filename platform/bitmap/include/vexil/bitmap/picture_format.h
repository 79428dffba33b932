#pragma once

// The picture formats the platform reads, one row each: how a file is recognised, how many of
// its bytes the picture needs, the check of its headers, the decode, and what the graphics layer
// and the file dialogs call it. Adding a format is adding a row (picture_format.cpp).

#include <vexil/bitmap/decode_control.h>
#include <vexil/bitmap/picture.h>
#include <vexil/result.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexil::bitmap {

struct PictureFormat {
    // As messages (and Qt's readers) name it.
    std::string_view name;
    // File-dialog patterns, separated by ';'.
    std::string_view patterns;
    // The D3DXIMAGE_FILEFORMAT value a texture's source information reports for the file.
    int d3dxFileFormat;
    // Whether the file's first bytes are this format's.
    bool (*sniff)(std::span<const std::uint8_t> head);
    // How many bytes from the start of a file of `fileSize` bytes the picture needs, judged from
    // the bytes read so far; never more than fileSize. The rest of a longer file is not read. Once
    // those bytes are read the row is asked again with all of them, so metadata that runs past
    // the first bytes can ask for more.
    std::uint64_t (*bytesNeeded)(std::span<const std::uint8_t> head, std::uint64_t fileSize);
    // checkPicture for this format: the size, and every refusal that shows without the pixels,
    // the size against the limits and against what the file's bytes can describe among them.
    Result<PictureSize> (*check)(std::span<const std::uint8_t> bytes, const DecodeLimits& limits);
    // decodePictureInto for this format.
    Result<void> (*decodeInto)(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t colorKey,
                               const RowsFor& rowsFor, DecodeControl* control);
};

// Every row, BMP first.
std::span<const PictureFormat> pictureFormats();

// The row whose sniff knows these first bytes, or nullptr.
const PictureFormat* findPictureFormat(std::span<const std::uint8_t> head);

// Every row's patterns, for the file dialog's "all pictures" entry: "*.bmp;*.png;...".
std::string picturePatterns();

}  // namespace vexil::bitmap
