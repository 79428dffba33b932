#include "vexil/bitmap/picture_format.h"

#include "bmp_decoder_internal.h"
#include "qt_picture.h"

#include <array>

namespace vexil::bitmap {
namespace {

// D3DXIMAGE_FILEFORMAT, which has no GIF: a GIF's texture reports a bitmap.
constexpr int d3dxBmp = 0;
constexpr int d3dxJpg = 1;
constexpr int d3dxPng = 3;

bool sniffBmp(std::span<const std::uint8_t> head)
{
    return head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
}

template <const detail::QtFormat& format>
std::uint64_t qtBytesNeeded(std::span<const std::uint8_t> head, std::uint64_t fileSize)
{
    return detail::qtBytesNeeded(head, fileSize, format);
}

template <const detail::QtFormat& format>
Result<PictureSize> checkQt(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    return detail::checkWithQt(bytes, limits, format);
}

template <const detail::QtFormat& format>
Result<void> decodeQt(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t colorKey,
                      const RowsFor& rowsFor, DecodeControl* control)
{
    return detail::decodeWithQt(bytes, limits, colorKey, rowsFor, control, format);
}

template <const detail::QtFormat& format>
constexpr PictureFormat qtRow(std::string_view patterns, int d3dxFileFormat,
                              bool (*sniff)(std::span<const std::uint8_t>))
{
    return {format.readerName,     patterns,        d3dxFileFormat,  sniff,
            qtBytesNeeded<format>, checkQt<format>, decodeQt<format>};
}

// BMP through our own decoder; the others through Qt's readers. Qt reads many more formats;
// these are the ones pictures come in, and each further parser would only widen what a hostile
// file can reach.
const std::array<PictureFormat, 4> formats = {{
    {"bmp", "*.bmp", d3dxBmp, sniffBmp, detail::bmpBytesNeeded, detail::checkBmp, detail::decodeBmpInto},
    qtRow<detail::qtPng>("*.png", d3dxPng, detail::isPng),
    qtRow<detail::qtJpeg>("*.jpg;*.jpeg", d3dxJpg, detail::isJpeg),
    qtRow<detail::qtGif>("*.gif", d3dxBmp, detail::isGif),
}};

}  // namespace

std::span<const PictureFormat> pictureFormats()
{
    return formats;
}

const PictureFormat* findPictureFormat(std::span<const std::uint8_t> head)
{
    for (const PictureFormat& format : formats) {
        if (format.sniff(head)) {
            return &format;
        }
    }
    return nullptr;
}

std::string picturePatterns()
{
    std::string patterns;
    for (const PictureFormat& format : formats) {
        if (!patterns.empty()) {
            patterns += ';';
        }
        patterns += format.patterns;
    }
    return patterns;
}

}  // namespace vexil::bitmap
