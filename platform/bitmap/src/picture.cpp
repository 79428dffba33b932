#include "vexil/bitmap/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>

namespace vexil::bitmap {
namespace {

// Qt reads many more formats; these are the ones pictures come in, and each further parser
// would only widen what a hostile file can reach.
constexpr std::array<std::string_view, 3> qtFormats = {"png", "jpeg", "gif"};

DecodeResult failure(std::string reason)
{
    return DecodeResult::failure(std::move(reason));
}

// A size a reader claims or delivers; zero pixels is no picture.
std::string sizeError(std::int64_t width, std::int64_t height, const DecodeLimits& limits)
{
    if (width <= 0 || height <= 0) {
        return "The picture has no pixels";
    }
    return checkImageSize(width, height, limits).error;
}

DecodeResult decodeWithQt(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) {
        return failure("The picture file is too large");
    }
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);

    const QByteArray format = reader.format();
    if (format.isEmpty()) {
        return failure("Unknown picture format");
    }
    const std::string_view formatName(format.constData(), static_cast<std::size_t>(format.size()));
    if (std::find(qtFormats.begin(), qtFormats.end(), formatName) == qtFormats.end()) {
        return failure("Unsupported picture format " + std::string(formatName));
    }
    // The size the header claims, checked before the reader allocates anything.
    if (const QSize claimed = reader.size(); claimed.isValid()) {
        if (std::string reason = sizeError(claimed.width(), claimed.height(), limits); !reason.empty()) {
            return failure(std::move(reason));
        }
    }
    // Qt's own ceiling in MiB, for what its readers allocate on the way.
    const std::int64_t limitMiB = std::max<std::int64_t>(1, (limits.maxPixels * 8) >> 20);
    reader.setAllocationLimit(static_cast<int>(std::min<std::int64_t>(limitMiB, std::numeric_limits<int>::max())));

    QImage image = reader.read();
    if (image.isNull()) {
        return failure("Cannot read the " + std::string(formatName) +
                       " picture: " + reader.errorString().toStdString());
    }
    if (std::string reason = sizeError(image.width(), image.height(), limits); !reason.empty()) {
        return failure(std::move(reason));
    }
    // Straight alpha in native 32-bit words, which is our layout.
    image.convertTo(QImage::Format_ARGB32);
    if (image.isNull()) {
        return failure("Not enough memory for the picture");
    }

    Picture picture;
    picture.width = image.width();
    picture.height = image.height();
    const auto width = static_cast<std::size_t>(picture.width);
    picture.pixels.resize(width * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        std::memcpy(picture.pixels.data() + width * static_cast<std::size_t>(y), image.constScanLine(y),
                    width * sizeof(std::uint32_t));
    }
    return DecodeResult::success(std::move(picture));
}

}  // namespace

DecodeResult decodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        return decodeBmp(bytes, limits);
    }
    return decodeWithQt(bytes, limits);
}

}  // namespace vexil::bitmap
