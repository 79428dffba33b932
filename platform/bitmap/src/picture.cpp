#include "vexil/bitmap/picture.h"

#include "bmp_decoder_internal.h"
#include "color_key.h"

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

// A size a reader claims or delivers; zero pixels is no picture.
std::string sizeError(std::int64_t width, std::int64_t height, const DecodeLimits& limits)
{
    if (width <= 0 || height <= 0) {
        return "The picture has no pixels";
    }
    return checkImageSize(width, height, limits).error;
}

// A reader over the bytes that has told its format and the size its header claims, both checked.
class QtReader {
public:
    explicit QtReader(std::span<const std::uint8_t> bytes)
        : data_(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                        static_cast<qsizetype>(bytes.size())))
    {
        buffer_.setData(data_);
        buffer_.open(QIODevice::ReadOnly);
        reader_.setDevice(&buffer_);
        reader_.setDecideFormatFromContent(true);
    }

    // The format's name, or the reason the picture is refused from its header alone.
    Result<std::string> check(const DecodeLimits& limits)
    {
        using R = Result<std::string>;
        const QByteArray format = reader_.format();
        if (format.isEmpty()) {
            return R::failure("Unknown picture format");
        }
        std::string formatName(format.constData(), static_cast<std::size_t>(format.size()));
        if (std::find(qtFormats.begin(), qtFormats.end(), formatName) == qtFormats.end()) {
            return R::failure("Unsupported picture format " + formatName);
        }
        // The size the header claims, checked before the reader allocates anything.
        claimed_ = reader_.size();
        if (claimed_.isValid()) {
            if (std::string reason = sizeError(claimed_.width(), claimed_.height(), limits); !reason.empty()) {
                return R::failure(std::move(reason));
            }
        }
        return R::success(std::move(formatName));
    }

    QSize claimed() const { return claimed_; }
    QImageReader& reader() { return reader_; }

private:
    QByteArray data_;
    QBuffer buffer_;
    QImageReader reader_;
    QSize claimed_;
};

// Opens `bytes` with Qt's readers and checks the header against `limits`; `use` gets the reader
// and the format's name and gives the result. Both the check and the decode go through here.
template <class T, class Use>
Result<T> withQtReader(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, Use use)
{
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) {
        return Result<T>::failure("The picture file is too large");
    }
    QtReader qt(bytes);
    Result<std::string> format = qt.check(limits);
    if (!format.ok) {
        return Result<T>::failure(std::move(format.error));
    }
    return use(qt, format.value);
}

Result<QImage> readWithQt(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    return withQtReader<QImage>(bytes, limits, [&](QtReader& qt, const std::string& format) -> Result<QImage> {
        using R = Result<QImage>;
        QImageReader& reader = qt.reader();
        // Qt's own ceiling in MiB, for what its readers allocate on the way.
        const std::int64_t limitMiB = std::max<std::int64_t>(1, (limits.maxPixels * 8) >> 20);
        reader.setAllocationLimit(static_cast<int>(std::min<std::int64_t>(limitMiB, std::numeric_limits<int>::max())));

        QImage image = reader.read();
        if (image.isNull()) {
            return R::failure("Cannot read the " + format + " picture: " + reader.errorString().toStdString());
        }
        if (std::string reason = sizeError(image.width(), image.height(), limits); !reason.empty()) {
            return R::failure(std::move(reason));
        }
        // Straight alpha in native 32-bit words, which is our layout.
        image.convertTo(QImage::Format_ARGB32);
        if (image.isNull()) {
            return R::failure("Not enough memory for the picture");
        }
        return R::success(std::move(image));
    });
}

// Qt's readers cannot be stopped half-way: a cancel takes effect before and after them.
Result<void> decodeWithQt(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t colorKey,
                          const RowsFor& rowsFor, DecodeControl* control)
{
    if (control && control->cancelled()) {
        return Result<void>::failure(decodeCancelledReason);
    }
    Result<QImage> image = readWithQt(bytes, limits);
    if (!image.ok) {
        return Result<void>::failure(std::move(image.error));
    }
    const QImage& read = image.value;
    if (control && control->cancelled()) {
        return Result<void>::failure(decodeCancelledReason);
    }
    Result<PixelRows> rows = rowsFor(read.width(), read.height());
    if (!rows.ok) {
        return Result<void>::failure(std::move(rows.error));
    }
    const auto width = static_cast<std::size_t>(read.width());
    for (int y = 0; y < read.height(); ++y) {
        std::uint32_t* target = rows.value.pixels + rows.value.stride * static_cast<std::size_t>(y);
        std::memcpy(target, read.constScanLine(y), width * sizeof(std::uint32_t));
        if (colorKey != 0) {
            detail::applyColorKey(target, read.width(), colorKey);
        }
    }
    return Result<void>::success();
}

bool isBmp(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

}  // namespace

DecodeResult decodePicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    if (isBmp(bytes)) {
        return decodeBmp(bytes, limits);
    }
    Picture picture;
    Result<void> decoded = decodeWithQt(
        bytes, limits, 0,
        [&](int width, int height) {
            picture.width = width;
            picture.height = height;
            picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            return Result<PixelRows>::success({picture.pixels.data(), static_cast<std::size_t>(width)});
        },
        nullptr);
    if (!decoded.ok) {
        return DecodeResult::failure(std::move(decoded.error));
    }
    return DecodeResult::success(std::move(picture));
}

Result<void> decodePictureInto(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t colorKey,
                               const RowsFor& rowsFor, DecodeControl* control)
{
    if (isBmp(bytes)) {
        return detail::decodeBmpInto(bytes, limits, colorKey, rowsFor, control);
    }
    return decodeWithQt(bytes, limits, colorKey, rowsFor, control);
}

Result<PictureSize> checkPicture(std::span<const std::uint8_t> bytes, const DecodeLimits& limits)
{
    if (isBmp(bytes)) {
        return detail::checkBmp(bytes, limits);
    }
    return withQtReader<PictureSize>(bytes, limits, [](QtReader& qt, const std::string& format) -> Result<PictureSize> {
        using R = Result<PictureSize>;
        const QSize claimed = qt.claimed();
        if (!claimed.isValid()) {
            return R::failure("Cannot read the " + format + " picture: its header is broken");
        }
        if (claimed.isEmpty()) {
            return R::failure("The picture has no pixels");
        }
        return R::success({claimed.width(), claimed.height()});
    });
}

}  // namespace vexil::bitmap
