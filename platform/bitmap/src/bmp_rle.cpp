#include "bmp_rle.h"

#include <vexil/bitmap/pixel.h>

#include "bands.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vexil::bitmap::detail {
namespace {

// The position of the next pixel of a bottom-up image. Runs past the end of a row are dropped
// (some encoders overshoot odd widths). The walk below moves it; what happens to the pixels it
// passes is the business of the class that derives from it.
class RleCursor {
public:
    RleCursor(int width, int height) : width_(width), height_(height) {}

    bool done() const { return y_ >= height_; }

    // The last row is full, although no end-of-line or end-of-bitmap code followed.
    bool complete() const { return done() || (y_ == height_ - 1 && x_ >= width_); }

protected:
    // Pixels of a run of `count` from the cursor that land inside the row.
    int inRow(int count) const
    {
        return x_ < width_ ? static_cast<int>(std::min<std::int64_t>(count, width_ - x_)) : 0;
    }

    int width_;
    int height_;
    std::int64_t x_ = 0;
    int y_ = 0;
};

// Counts the pixels runs write; writes nothing. Every move is O(1), whatever it skips.
class RleCounter : public RleCursor {
public:
    using RleCursor::RleCursor;

    std::int64_t described() const { return described_; }

    void run(std::uint32_t, int count)
    {
        described_ += inRow(count);
        x_ += count;
    }
    template <typename Pixel>
    void pixels(int count, const Pixel&)
    {
        run(0, count);
    }
    void endLine()
    {
        x_ = 0;
        ++y_;
    }
    void endBitmap() { y_ = height_; }
    void delta(int dx, int dy)
    {
        y_ = static_cast<int>(std::min<std::int64_t>(std::int64_t{y_} + dy, height_));
        x_ += dx;
    }

private:
    std::int64_t described_ = 0;
};

// Where a stored row's codes begin and the column the cursor enters it at. Rows the cursor jumps
// over or never reaches have no codes: all their pixels are skipped.
constexpr std::size_t noCodes = static_cast<std::size_t>(-1);

struct RowStart {
    std::size_t pos = noCodes;
    std::int64_t x = 0;
};

// The counter's walk, noting where each row starts, so that the rows can be decoded in any order.
class RleRowIndex : public RleCounter {
public:
    RleRowIndex(int width, int height) : RleCounter(width, height), starts_(static_cast<std::size_t>(height))
    {
        starts_[0].pos = 0;
    }

    const RowStart& start(int row) const { return starts_[static_cast<std::size_t>(row)]; }

    // Called with the position of every code before it is read.
    void at(std::size_t pos)
    {
        if (entered_) {
            starts_[static_cast<std::size_t>(y_)].pos = pos;
            entered_ = false;
        }
    }

    void endLine()
    {
        RleCounter::endLine();
        enter();
    }

    void delta(int dx, int dy)
    {
        const int row = y_;
        RleCounter::delta(dx, dy);
        if (y_ != row)
            enter();
    }

private:
    void enter()
    {
        if (!done()) {
            starts_[static_cast<std::size_t>(y_)].x = x_;
            entered_ = true;
        }
    }

    std::vector<RowStart> starts_;
    bool entered_ = false;
};

// Writes the pixels of one stored row, `row`, entered at column x: every pixel the cursor passes
// without a run is filled with skippedPixel, so all pixels before the cursor have been written.
// Done once the cursor leaves the row, which is then full.
class RleCanvas : public RleCursor {
public:
    RleCanvas(std::uint32_t* pixels, int width, int row, std::int64_t x) : RleCursor(width, row + 1), pixels_(pixels)
    {
        y_ = row;
        fillTo(x);
        x_ = x;
    }

    void run(std::uint32_t color, int count)
    {
        if (const int n = inRow(count); n > 0)
            std::fill_n(pixels_ + x_, n, color);
        x_ += count;
    }

    // An absolute run: pixel(i) gives the colour of its i-th pixel.
    template <typename Pixel>
    void pixels(int count, const Pixel& pixel)
    {
        const int n = inRow(count);
        if (n > 0) {
            std::uint32_t* target = pixels_ + x_;
            for (int i = 0; i < n; ++i)
                target[i] = pixel(i);
        }
        x_ += count;
    }

    void endLine()
    {
        fillTo(width_);
        x_ = 0;
        ++y_;
    }

    void endBitmap() { endLine(); }

    // Moves right by dx and up the image by dy: a dy above 0 leaves the row.
    void delta(int dx, int dy)
    {
        if (dy > 0) {
            endLine();
            return;
        }
        fillTo(x_ + dx);
        x_ += dx;
    }

private:
    void fillTo(std::int64_t endX)
    {
        endX = std::min<std::int64_t>(endX, width_);
        if (x_ < endX)
            std::fill(pixels_ + x_, pixels_ + endX, skippedPixel);
    }

    std::uint32_t* pixels_;  // the row's first pixel
};

std::uint32_t bgr(const std::uint8_t* p)
{
    return opaqueAlpha | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

std::uint32_t keyed(std::uint32_t color, std::uint32_t key)
{
    return color == key && key != 0 ? 0u : color;
}

// How each encoding spells its runs: the bytes of an encoded run's colour, and the bytes of an
// absolute run of n pixels before padding to a 16-bit boundary. `colours` is the palette with
// the colour key already applied.
struct Rle8 {
    static constexpr std::size_t runValueBytes = 1;
    static std::size_t absoluteBytes(std::size_t n) { return n; }

    template <typename Sink>
    static void run(Sink& sink, const std::uint32_t* colors, std::uint32_t, const std::uint8_t* value, int count)
    {
        sink.run(colors[*value], count);
    }

    template <typename Sink>
    static void absolute(Sink& sink, const std::uint32_t* colors, std::uint32_t, const std::uint8_t* data, int count)
    {
        sink.pixels(count, [&](int i) { return colors[data[i]]; });
    }
};

struct Rle4 {
    static constexpr std::size_t runValueBytes = 1;
    static std::size_t absoluteBytes(std::size_t n) { return (n + 1) / 2; }

    template <typename Sink>
    static void run(Sink& sink, const std::uint32_t* colors, std::uint32_t, const std::uint8_t* value, int count)
    {
        const std::uint32_t high = colors[*value >> 4];
        const std::uint32_t low = colors[*value & 0x0F];
        if (high == low) {
            sink.run(high, count);
            return;
        }
        sink.pixels(count, [&](int i) { return i % 2 == 0 ? high : low; });
    }

    template <typename Sink>
    static void absolute(Sink& sink, const std::uint32_t* colors, std::uint32_t, const std::uint8_t* data, int count)
    {
        sink.pixels(count, [&](int i) {
            const std::uint8_t byte = data[i / 2];
            return colors[i % 2 == 0 ? byte >> 4 : byte & 0x0F];
        });
    }
};

struct Rle24 {
    static constexpr std::size_t runValueBytes = 3;
    static std::size_t absoluteBytes(std::size_t n) { return n * 3; }

    template <typename Sink>
    static void run(Sink& sink, const std::uint32_t*, std::uint32_t key, const std::uint8_t* value, int count)
    {
        sink.run(keyed(bgr(value), key), count);
    }

    template <typename Sink>
    static void absolute(Sink& sink, const std::uint32_t*, std::uint32_t key, const std::uint8_t* data, int count)
    {
        sink.pixels(count, [&](int i) { return keyed(bgr(data + 3 * i), key); });
    }
};

Result<void> truncated()
{
    return Result<void>::failure("The run-length encoded pixels end before the end of the image");
}

// How often, in codes, the walk looks at the cancel flag.
constexpr unsigned cancelCheckCodes = 4096;

// The one walk over the codes, for counting and for decoding alike, so that both accept and
// refuse exactly the same streams.
template <typename Encoding, typename Sink>
Result<void> walk(Sink& sink, const std::uint32_t* colors, std::uint32_t key, std::span<const std::uint8_t> data,
                  DecodeControl* control)
{
    const std::size_t size = data.size();
    std::size_t pos = 0;
    unsigned codes = 0;
    while (!sink.done()) {
        if (control && codes++ % cancelCheckCodes == 0 && control->cancelled())
            return Result<void>::failure(decodeCancelledReason);
        if constexpr (requires { sink.at(pos); })
            sink.at(pos);
        if (size - pos < 2) {
            if (sink.complete())
                break;
            return truncated();
        }
        const int first = data[pos];
        const int second = data[pos + 1];
        if (first > 0) {
            if (size - pos - 1 < Encoding::runValueBytes)
                return truncated();
            Encoding::run(sink, colors, key, data.data() + pos + 1, first);
            pos += 1 + Encoding::runValueBytes;
            continue;
        }
        pos += 2;
        switch (second) {
        case 0:
            sink.endLine();
            break;
        case 1:
            sink.endBitmap();
            break;
        case 2:
            if (size - pos < 2)
                return truncated();
            sink.delta(data[pos], data[pos + 1]);
            pos += 2;
            break;
        default: {
            const std::size_t bytes = Encoding::absoluteBytes(static_cast<std::size_t>(second));
            if (size - pos < bytes)
                return truncated();
            Encoding::absolute(sink, colors, key, data.data() + pos, second);
            // Absolute runs are padded to 16 bits; the pad of the file's last run may be missing.
            pos = std::min(size, pos + bytes + bytes % 2);
            break;
        }
        }
    }
    return Result<void>::success();
}

// The palette with the colour key applied once, instead of at every pixel.
std::array<std::uint32_t, 256> keyedPalette(const BmpFormat& format, std::uint32_t key)
{
    std::array<std::uint32_t, 256> colors = format.palette;
    for (std::uint32_t& color : colors)
        color = keyed(color, key);
    return colors;
}

template <typename Encoding>
Result<std::int64_t> scanAs(const BmpFormat& format, std::span<const std::uint8_t> data, DecodeControl* control)
{
    RleCounter counter(format.width, format.height);
    if (Result<void> walked = walk<Encoding>(counter, format.palette.data(), 0, data, control); !walked.ok)
        return Result<std::int64_t>::failure(std::move(walked.error));
    return Result<std::int64_t>::success(counter.described());
}

template <typename Encoding>
Result<void> decodeAs(const BmpFormat& format, std::span<const std::uint8_t> data, std::uint32_t* pixels,
                      std::size_t stride, std::uint32_t key, DecodeControl* control)
{
    RleRowIndex index(format.width, format.height);
    if (Result<void> indexed = walk<Encoding>(index, format.palette.data(), 0, data, control); !indexed.ok)
        return indexed;
    const std::array<std::uint32_t, 256> colors = keyedPalette(format, key);
    // The stored rows from the top of the picture down, so that the writes go up through memory
    // in one stream the processor's prefetcher follows. In file order each row starts a new
    // stream below the last one, and writing a large picture took half as long again. A big
    // picture's rows go in bands on a few threads, each band one such stream.
    const RowsEnd end = forEachRow(format.width, format.height, control, [&](int done) {
        const int row = format.height - 1 - done;
        const RowStart& start = index.start(row);
        RleCanvas canvas(pixels + static_cast<std::size_t>(done) * stride, format.width, row, start.x);
        if (start.pos == noCodes) {
            canvas.endLine();
            return true;
        }
        // The index pass accepted every code, so the row's walk cannot fail.
        return walk<Encoding>(canvas, colors.data(), key, data.subspan(start.pos), nullptr).ok;
    });
    if (end == RowsEnd::cancelled)
        return Result<void>::failure(decodeCancelledReason);
    if (end == RowsEnd::stopped)
        return truncated();
    return Result<void>::success();
}

Result<void> notRunLength()
{
    return Result<void>::failure("Not a run-length encoded format");
}

}  // namespace

Result<std::int64_t> scanRle(const BmpFormat& format, std::span<const std::uint8_t> data, DecodeControl* control)
{
    switch (format.encoding) {
    case BmpEncoding::rle4:
        return scanAs<Rle4>(format, data, control);
    case BmpEncoding::rle8:
        return scanAs<Rle8>(format, data, control);
    case BmpEncoding::rle24:
        return scanAs<Rle24>(format, data, control);
    case BmpEncoding::palette:
    case BmpEncoding::rgb24:
    case BmpEncoding::bitFields:
        break;
    }
    return Result<std::int64_t>::failure(notRunLength().error);
}

Result<void> decodeRle(const BmpFormat& format, std::span<const std::uint8_t> data, std::uint32_t* pixels,
                       std::size_t stride, std::uint32_t colorKey, DecodeControl* control)
{
    switch (format.encoding) {
    case BmpEncoding::rle4:
        return decodeAs<Rle4>(format, data, pixels, stride, colorKey, control);
    case BmpEncoding::rle8:
        return decodeAs<Rle8>(format, data, pixels, stride, colorKey, control);
    case BmpEncoding::rle24:
        return decodeAs<Rle24>(format, data, pixels, stride, colorKey, control);
    case BmpEncoding::palette:
    case BmpEncoding::rgb24:
    case BmpEncoding::bitFields:
        break;
    }
    return notRunLength();
}

}  // namespace vexil::bitmap::detail
