#include "bmp_rle.h"

#include <algorithm>

namespace vexil::bitmap::detail {
namespace {

// The write position of a bottom-up image. Runs past the end of a row are dropped (some
// encoders overshoot odd widths); every pixel the cursor passes without a run is filled with
// skippedPixel, so all pixels before the cursor have been written.
class RleCanvas {
public:
    RleCanvas(std::uint32_t* pixels, std::size_t stride, int width, int height)
        : m_pixels(pixels), m_stride(stride), m_width(width), m_height(height)
    {
    }

    bool done() const { return m_y >= m_height; }

    // The last row is full, although no end-of-line or end-of-bitmap code followed.
    bool complete() const { return done() || (m_y == m_height - 1 && m_x >= m_width); }

    void run(std::uint32_t color, int count)
    {
        if (m_x < m_width) {
            std::fill_n(row() + m_x, std::min<std::int64_t>(count, m_width - m_x), color);
        }
        m_x += count;
    }

    void put(std::uint32_t color)
    {
        if (m_x < m_width) {
            row()[m_x] = color;
        }
        ++m_x;
    }

    void endLine()
    {
        fillTo(m_width);
        m_x = 0;
        ++m_y;
    }

    void endBitmap()
    {
        while (!done()) {
            endLine();
        }
    }

    // Moves right by dx and up the image (to later stored rows) by dy.
    void delta(int dx, int dy)
    {
        const std::int64_t targetX = m_x + dx;
        for (int i = 0; i < dy && !done(); ++i) {
            endLine();
        }
        if (!done()) {
            fillTo(targetX);
            m_x = targetX;
        }
    }

private:
    std::uint32_t* row() const { return m_pixels + static_cast<std::size_t>(m_height - 1 - m_y) * m_stride; }

    void fillTo(std::int64_t endX)
    {
        endX = std::min<std::int64_t>(endX, m_width);
        if (m_x < endX) {
            std::fill(row() + m_x, row() + endX, skippedPixel);
        }
    }

    std::uint32_t* m_pixels;
    std::size_t m_stride;
    int m_width;
    int m_height;
    std::int64_t m_x = 0;
    int m_y = 0;
};

std::uint32_t bgr(const std::uint8_t* p)
{
    return 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// How each encoding spells its runs: the bytes of an encoded run's colour, and the bytes of an
// absolute run of n pixels before padding to a 16-bit boundary.
struct Rle8 {
    static constexpr std::size_t runValueBytes = 1;
    static std::size_t absoluteBytes(std::size_t n) { return n; }

    static void run(RleCanvas& canvas, const BmpFormat& format, const std::uint8_t* value, int count)
    {
        canvas.run(format.palette[*value], count);
    }

    static void absolute(RleCanvas& canvas, const BmpFormat& format, const std::uint8_t* data, int count)
    {
        for (int i = 0; i < count; ++i) {
            canvas.put(format.palette[data[i]]);
        }
    }
};

struct Rle4 {
    static constexpr std::size_t runValueBytes = 1;
    static std::size_t absoluteBytes(std::size_t n) { return (n + 1) / 2; }

    static void run(RleCanvas& canvas, const BmpFormat& format, const std::uint8_t* value, int count)
    {
        const std::uint32_t high = format.palette[*value >> 4];
        const std::uint32_t low = format.palette[*value & 0x0F];
        if (high == low) {
            canvas.run(high, count);
            return;
        }
        for (int i = 0; i < count; ++i) {
            canvas.put(i % 2 == 0 ? high : low);
        }
    }

    static void absolute(RleCanvas& canvas, const BmpFormat& format, const std::uint8_t* data, int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::uint8_t byte = data[i / 2];
            canvas.put(format.palette[i % 2 == 0 ? byte >> 4 : byte & 0x0F]);
        }
    }
};

struct Rle24 {
    static constexpr std::size_t runValueBytes = 3;
    static std::size_t absoluteBytes(std::size_t n) { return n * 3; }

    static void run(RleCanvas& canvas, const BmpFormat&, const std::uint8_t* value, int count)
    {
        canvas.run(bgr(value), count);
    }

    static void absolute(RleCanvas& canvas, const BmpFormat&, const std::uint8_t* data, int count)
    {
        for (int i = 0; i < count; ++i) {
            canvas.put(bgr(data + 3 * i));
        }
    }
};

Result<void> truncated()
{
    return Result<void>::failure("The run-length encoded pixels end before the end of the image");
}

template <typename Encoding>
Result<void> decode(const BmpFormat& format, std::span<const std::uint8_t> data, std::uint32_t* pixels,
                    std::size_t stride)
{
    RleCanvas canvas(pixels, stride, format.width, format.height);
    const std::size_t size = data.size();
    std::size_t pos = 0;
    while (!canvas.done()) {
        if (size - pos < 2) {
            if (canvas.complete()) {
                break;
            }
            return truncated();
        }
        const int first = data[pos];
        const int second = data[pos + 1];
        if (first > 0) {
            if (size - pos - 1 < Encoding::runValueBytes) {
                return truncated();
            }
            Encoding::run(canvas, format, data.data() + pos + 1, first);
            pos += 1 + Encoding::runValueBytes;
            continue;
        }
        pos += 2;
        switch (second) {
        case 0:
            canvas.endLine();
            break;
        case 1:
            canvas.endBitmap();
            break;
        case 2:
            if (size - pos < 2) {
                return truncated();
            }
            canvas.delta(data[pos], data[pos + 1]);
            pos += 2;
            break;
        default: {
            const std::size_t bytes = Encoding::absoluteBytes(static_cast<std::size_t>(second));
            if (size - pos < bytes) {
                return truncated();
            }
            Encoding::absolute(canvas, format, data.data() + pos, second);
            // Absolute runs are padded to 16 bits; the pad of the file's last run may be missing.
            pos = std::min(size, pos + bytes + bytes % 2);
            break;
        }
        }
    }
    return Result<void>::success();
}

}  // namespace

Result<void> decodeRle(const BmpFormat& format, std::span<const std::uint8_t> data, std::uint32_t* pixels,
                       std::size_t stride)
{
    switch (format.encoding) {
    case BmpEncoding::rle4:
        return decode<Rle4>(format, data, pixels, stride);
    case BmpEncoding::rle8:
        return decode<Rle8>(format, data, pixels, stride);
    case BmpEncoding::rle24:
        return decode<Rle24>(format, data, pixels, stride);
    case BmpEncoding::palette:
    case BmpEncoding::rgb24:
    case BmpEncoding::bitFields:
        break;
    }
    return Result<void>::failure("Not a run-length encoded format");
}

}  // namespace vexil::bitmap::detail
