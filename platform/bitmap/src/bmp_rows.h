#pragma once

// Row conversion of uncompressed BMP pixels into 0xAARRGGBB. The loop is chosen once per
// format when the converter is made; converting a row runs no per-pixel format decision.

#include "bmp_format.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vexil::bitmap::detail {

// One bit-field channel: value = (pixel >> shift) & mask, scaled from 0..max to 0..255.
struct ChannelScale {
    std::uint32_t shift = 0;
    std::uint32_t mask = 0;
    std::uint32_t max = 1;
    std::vector<std::uint8_t> table;  // mask + 1 entries when the channel is at most 16 bits wide
};

struct RowContext {
    std::array<std::uint32_t, 256> palette{};  // with the colour key applied
    std::array<ChannelScale, 4> channels;      // red, green, blue, alpha
    std::uint32_t opaque = 0;                  // 0xFF000000 when the format has no alpha
    std::uint32_t key = 0;                     // the colour key of converters that apply it
};

class RowConverter {
public:
    // format.encoding must be palette, rgb24 or bitFields. A palette converter applies
    // `colourKey` (0: none) through its table, for free; the others leave it to the caller.
    static RowConverter create(const BmpFormat& format, std::uint32_t colourKey = 0);

    // Whether converted rows already have the colour key applied.
    bool keysItself() const { return keysItself_; }

    void convert(const std::uint8_t* source, std::uint32_t* target, int width) const
    {
        function_(source, target, width, context_);
    }

    using Function = void (*)(const std::uint8_t*, std::uint32_t*, int, const RowContext&);

private:
    Function function_ = nullptr;
    RowContext context_;
    bool keysItself_ = false;
};

// Scales a channel value of 0..max to 0..255 with rounding to the nearest.
inline std::uint8_t scaleChannel(std::uint64_t value, std::uint64_t max)
{
    return static_cast<std::uint8_t>((value * 2 * 255 + max) / (2 * max));
}

}  // namespace vexil::bitmap::detail
