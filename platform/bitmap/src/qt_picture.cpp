#include "qt_picture.h"

#include "bmp_decoder_internal.h"
#include "color_key.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vexil::bitmap::detail {
namespace {

// A size a reader claims or delivers; zero pixels is no picture.
std::string sizeError(std::int64_t width, std::int64_t height, const DecodeLimits& limits)
{
    if (width <= 0 || height <= 0) {
        return "The picture has no pixels";
    }
    return checkImageSize(width, height, limits).error;
}

// The bytes as Qt's readers see them. Their decoders cannot be stopped, but they read as they
// decode, a few kilobytes at a time: a read after a cancel fails, so the decode ends within its
// next read instead of running to the end, and each read tells how far it is.
class WatchedBuffer : public QBuffer {
public:
    explicit WatchedBuffer(DecodeControl* control) : control_(control) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (control_ != nullptr) {
            if (control_->cancelled()) {
                return -1;
            }
            control_->report(pos(), size());
        }
        return QBuffer::readData(data, maxSize);
    }

private:
    DecodeControl* control_;
};

// A reader of one format over the bytes.
class QtReader {
public:
    QtReader(std::span<const std::uint8_t> bytes, const char* format, DecodeControl* control = nullptr)
        : data_(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                        static_cast<qsizetype>(bytes.size()))),
          buffer_(control)
    {
        buffer_.setData(data_);
        buffer_.open(QIODevice::ReadOnly);
        reader_.setDevice(&buffer_);
        if (format != nullptr) {
            reader_.setFormat(format);
            reader_.setDecideFormatFromContent(false);
        } else {
            reader_.setDecideFormatFromContent(true);
        }
    }

    QImageReader& reader() { return reader_; }

private:
    QByteArray data_;
    WatchedBuffer buffer_;
    QImageReader reader_;
};

// The size the header claims, checked against the limits and against what the bytes can
// describe before the reader allocates anything. Invalid when the header does not say.
Result<QSize> checkClaim(std::span<const std::uint8_t> bytes, QImageReader& reader, const DecodeLimits& limits,
                         const QtFormat& format)
{
    using R = Result<QSize>;
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())) {
        return R::failure("The picture file is too large");
    }
    QSize claimed = reader.size();
    if (!claimed.isValid()) {
        return R::success(claimed);
    }
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (format.headerSize(bytes, width, height)) {
        if (std::string reason = sizeError(width, height, limits); !reason.empty()) {
            return R::failure(std::move(reason));
        }
        claimed = QSize(static_cast<int>(width), static_cast<int>(height));
    }
    if (std::string reason = sizeError(claimed.width(), claimed.height(), limits); !reason.empty()) {
        return R::failure(std::move(reason));
    }
    const Result<std::int64_t> described = format.describable(bytes, claimed.width(), claimed.height(), limits);
    if (!described.ok) {
        return R::failure(described.error);
    }
    const std::int64_t pixels = std::int64_t{claimed.width()} * claimed.height();
    if (std::string refusal = sparsePictureRefusal(pixels, described.value); !refusal.empty()) {
        return R::failure(std::move(refusal));
    }
    return R::success(claimed);
}

Result<QImage> readWithQt(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, const QtFormat& format,
                          DecodeControl* control)
{
    using R = Result<QImage>;
    QtReader qt(bytes, format.readerName, control);
    QImageReader& reader = qt.reader();
    if (const Result<QSize> claim = checkClaim(bytes, reader, limits, format); !claim.ok) {
        return R::failure(claim.error);
    }
    // Qt's own ceiling in MiB, for what its readers allocate on the way.
    const std::int64_t limitMiB = std::max<std::int64_t>(1, (limits.maxPixels * 8) >> 20);
    reader.setAllocationLimit(static_cast<int>(std::min<std::int64_t>(limitMiB, std::numeric_limits<int>::max())));

    QImage image = reader.read();
    if (control && control->cancelled()) {
        return R::failure(decodeCancelledReason);
    }
    if (image.isNull()) {
        return R::failure(std::string("Cannot read the ") + format.readerName +
                          " picture: " + reader.errorString().toStdString());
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
}

}  // namespace

Result<PictureSize> checkWithQt(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, const QtFormat& format)
{
    using R = Result<PictureSize>;
    QtReader qt(bytes, format.readerName);
    const Result<QSize> claimed = checkClaim(bytes, qt.reader(), limits, format);
    if (!claimed.ok) {
        return R::failure(claimed.error);
    }
    if (!claimed.value.isValid()) {
        return R::failure(std::string("Cannot read the ") + format.readerName + " picture: its header is broken");
    }
    if (claimed.value.isEmpty()) {
        return R::failure("The picture has no pixels");
    }
    return R::success({claimed.value.width(), claimed.value.height()});
}

Result<void> decodeWithQt(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, std::uint32_t colorKey,
                          const RowsFor& rowsFor, DecodeControl* control, const QtFormat& format)
{
    if (control && control->cancelled()) {
        return Result<void>::failure(decodeCancelledReason);
    }
    Result<QImage> image = readWithQt(bytes, limits, format, control);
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
            applyColorKey(target, read.width(), colorKey);
        }
    }
    return Result<void>::success();
}

std::uint64_t qtBytesNeeded(std::span<const std::uint8_t> known, std::uint64_t fileSize, const QtFormat& format)
{
    // Room for metadata (colour profiles, text, thumbnails) besides the pixels.
    constexpr std::uint64_t metadataBytes = std::uint64_t{1} << 20;
    // Metadata in front of the pixels is read up to this much; a file that claims more is read
    // no further, so a few bytes cannot make the loader hold gigabytes for a small picture.
    constexpr std::uint64_t maxLeadingMetadata = std::uint64_t{32} << 20;
    // Above what a stored (uncompressed) 16-bit RGBA PNG, a JPEG of noise at full quality or a
    // GIF of 12-bit codes take a pixel.
    constexpr std::uint64_t bytesPerPixel = 16;
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (!format.headerSize(known, width, height)) {
        return fileSize;
    }
    // Both at most 2^32: the product fits.
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (pixels > (std::uint64_t{1} << 40)) {
        return std::min<std::uint64_t>(fileSize, known.size());  // the header alone refuses it
    }
    const std::uint64_t picture = metadataBytes + bytesPerPixel * pixels;
    std::uint64_t start = 0;
    if (format.pixelsStart != nullptr && !format.pixelsStart(known, start)) {
        // Not read as far as the pixels yet: on to the next header at least, and twice as far as
        // now, so that many small chunks take few steps.
        const std::uint64_t further = std::max({picture, start + 8, 2 * std::uint64_t{known.size()}});
        return std::min({fileSize, further, maxLeadingMetadata + picture});
    }
    return std::min(fileSize, std::min(start, maxLeadingMetadata) + picture);
}

std::string unsupportedFormatReason(std::span<const std::uint8_t> bytes)
{
    QtReader qt(bytes.first(std::min<std::size_t>(bytes.size(), std::numeric_limits<int>::max())), nullptr);
    const QByteArray format = qt.reader().format();
    if (format.isEmpty()) {
        return "Unknown picture format";
    }
    return "Unsupported picture format " + format.toStdString();
}

}  // namespace vexil::bitmap::detail
