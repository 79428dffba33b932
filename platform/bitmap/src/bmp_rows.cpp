/*
 * Converts one stored row of an uncompressed BMP at a time into 0xAARRGGBB words.
 * RowConverter::create picks a row function from the encoding, the bit count, the masks and the
 * processor, and fills the context that function reads: a keyed palette, the key itself, or the
 * channel scales. The function and its context have to come from the same create call, because the
 * row functions check nothing at run time. keysItself_ tells whether the chosen function already
 * turns key-coloured pixels into 0.
 */
#include "bmp_rows.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vexil::bitmap::detail {
namespace {

// The fast paths load little-endian pixels straight into host words.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint32_t opaqueAlpha = 0xFF000000;

std::uint32_t load32(const std::uint8_t* p)
{
    std::uint32_t value;
    // Rows of 3-byte pixels put words at odd addresses, where reading through a cast pointer would
    // be undefined; memcpy has no alignment rule.
    std::memcpy(&value, p, sizeof value);
    return value;
}

std::uint16_t load16(const std::uint8_t* p)
{
    std::uint16_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The leftmost pixel sits in the highest bits of its byte. With Bits = 2 the byte 0xB1 is shifted
// by 6, 4, 2 and 0 and gives the indexes 2, 3, 0, 1. An index is at most 255, so it stays inside
// the 256-entry palette.
template <int Bits>
void rowPalette(const std::uint8_t* source, std::uint32_t* target, int width, const RowContext& context)
{
    constexpr int perByte = 8 / Bits;
    constexpr unsigned indexMask = (1u << Bits) - 1;
    const std::uint32_t* palette = context.palette.data();
    int x = 0;
    for (; x + perByte <= width; x += perByte) {
        const unsigned byte = *source++;
        for (int i = 0; i < perByte; ++i) {
            target[x + i] = palette[(byte >> (8 - Bits * (i + 1))) & indexMask];
        }
    }
    // A partly used last byte is read just when pixels remain: a 10-pixel row at 1 bit takes one
    // whole byte, then the top two bits of the next. With 8 bits per pixel nothing is ever left
    // over.
    if (x < width) {
        const unsigned byte = *source;
        for (int i = 0; x < width; ++i, ++x) {
            target[x] = palette[(byte >> (8 - Bits * (i + 1))) & indexMask];
        }
    }
}

// Blue, green, red bytes: four pixels from three word loads.
void rowBgr24(const std::uint8_t* source, std::uint32_t* target, int width, const RowContext&)
{
    int x = 0;
    for (; x + 4 <= width; x += 4, source += 12) {
        const std::uint32_t w0 = load32(source);
        const std::uint32_t w1 = load32(source + 4);
        const std::uint32_t w2 = load32(source + 8);
        // The top byte of w0 is the next pixel's blue; OR with 0xFF there hides it, so no masking
        // is needed. The next two lines rely on the same effect.
        target[x] = opaqueAlpha | w0;
        // This pixel straddles two words. From the bytes 01 02 03 04 05 06 07 08, w0 >> 24 is 0x04
        // and w1 << 8 is 0x07060500, which makes 0xFF060504.
        target[x + 1] = opaqueAlpha | w0 >> 24 | w1 << 8;
        target[x + 2] = opaqueAlpha | w1 >> 16 | w2 << 16;
        target[x + 3] = opaqueAlpha | w2 >> 8;
    }
    for (; x < width; ++x, source += 3) {
        target[x] = opaqueAlpha | std::uint32_t{source[2]} << 16 | std::uint32_t{source[1]} << 8 | source[0];
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define VEXIL_BMP_SSSE3 1
// The same with a byte shuffle: four pixels from one 16-byte load. Chosen when the processor
// has SSSE3; the 16-byte load stays inside the row's own bytes, the rest goes the plain way.
__attribute__((target("ssse3"))) void rowBgr24Ssse3(const std::uint8_t* source, std::uint32_t* target, int width,
                                                    const RowContext& context)
{
    // An index of -1 makes the shuffle write a zero byte, leaving the alpha position free for the
    // OR below.
    const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(opaqueAlpha));
    int x = 0;
    // Each step uses 12 bytes but loads 16, so the bound counts the load. An 8-pixel row has 24
    // bytes: x = 0 passes, x = 4 would need 28, and the last four pixels go to rowBgr24.
    for (; 3 * x + 16 <= 3 * width; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_or_si128(_mm_shuffle_epi8(bytes, shuffle), alpha));
    }
    rowBgr24(source + 3 * x, target + x, width - x, context);
}

// The same with the colour key applied in the same registers, so the row is written once.
__attribute__((target("ssse3"))) void rowBgr24Ssse3Keyed(const std::uint8_t* source, std::uint32_t* target, int width,
                                                         const RowContext& context)
{
    const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(opaqueAlpha));
    const __m128i key = _mm_set1_epi32(static_cast<int>(context.key));
    int x = 0;
    for (; 3 * x + 16 <= 3 * width; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * x));
        const __m128i pixels = _mm_or_si128(_mm_shuffle_epi8(bytes, shuffle), alpha);
        // The comparison yields all ones where a pixel equals the key, and and-not clears exactly
        // those to 0. Alpha is already set by then, so a key matches only if its top byte is 0xFF.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x),
                         _mm_andnot_si128(_mm_cmpeq_epi32(pixels, key), pixels));
    }
    // rowBgr24 ignores the key, so the loop after it keys the same tail. x is still the tail's
    // start there, as the call does not advance it.
    rowBgr24(source + 3 * x, target + x, width - x, context);
    for (; x < width; ++x) {
        target[x] = target[x] == context.key ? 0u : target[x];
    }
}
#endif

// 8 bits each of blue, green, red and a byte that is not alpha.
void rowXrgb32(const std::uint8_t* source, std::uint32_t* target, int width, const RowContext&)
{
    for (int x = 0; x < width; ++x) {
        // The fourth byte is overwritten whatever it holds: 0x12345678 becomes 0xFF345678.
        target[x] = opaqueAlpha | load32(source + 4 * x);
    }
}

// Already in our layout.
void rowArgb32(const std::uint8_t* source, std::uint32_t* target, int width, const RowContext&)
{
    std::memcpy(target, source, static_cast<std::size_t>(width) * 4);
}

template <typename Word>
Word loadWord(const std::uint8_t* p)
{
    if constexpr (sizeof(Word) == 2) {
        return load16(p);
    } else {
        return load32(p);
    }
}

// Channels of at most 16 bits each, scaled through tables.
template <typename Word>
void rowBitFieldsTable(const std::uint8_t* source, std::uint32_t* target, int width, const RowContext& context)
{
    const ChannelScale& r = context.channels[0];
    const ChannelScale& g = context.channels[1];
    const ChannelScale& b = context.channels[2];
    const ChannelScale& a = context.channels[3];
    const std::uint8_t* rt = r.table.data();
    const std::uint8_t* gt = g.table.data();
    const std::uint8_t* bt = b.table.data();
    const std::uint8_t* at = a.table.data();
    for (int x = 0; x < width; ++x, source += sizeof(Word)) {
        const std::uint32_t w = loadWord<Word>(source);
        // Masking after the shift keeps each index within its table of mask + 1 entries. With
        // 5-6-5 masks the word 0xF800 gives red index 31 and zero for green and blue. When the
        // alpha mask is zero, context.opaque supplies the alpha.
        target[x] = context.opaque | std::uint32_t{at[(w >> a.shift) & a.mask]} << 24 |
                    std::uint32_t{rt[(w >> r.shift) & r.mask]} << 16 | std::uint32_t{gt[(w >> g.shift) & g.mask]} << 8 |
                    bt[(w >> b.shift) & b.mask];
    }
}

// 32-bit pixels with a channel wider than 16 bits: scaled by arithmetic.
void rowBitFieldsWide(const std::uint8_t* source, std::uint32_t* target, int width, const RowContext& context)
{
    const ChannelScale& r = context.channels[0];
    const ChannelScale& g = context.channels[1];
    const ChannelScale& b = context.channels[2];
    const ChannelScale& a = context.channels[3];
    for (int x = 0; x < width; ++x, source += 4) {
        const std::uint32_t w = load32(source);
        target[x] = context.opaque | std::uint32_t{scaleChannel((w >> a.shift) & a.mask, a.max)} << 24 |
                    std::uint32_t{scaleChannel((w >> r.shift) & r.mask, r.max)} << 16 |
                    std::uint32_t{scaleChannel((w >> g.shift) & g.mask, g.max)} << 8 |
                    scaleChannel((w >> b.shift) & b.mask, b.max);
    }
}

ChannelScale channelFor(std::uint32_t mask, bool withTable)
{
    ChannelScale channel;
    // A zero mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined, so an
    // absent channel keeps its defaults.
    if (mask != 0) {
        channel.shift = static_cast<std::uint32_t>(std::countr_zero(mask));
        channel.mask = mask >> channel.shift;
        channel.max = channel.mask;
    }
    if (withTable) {
        channel.table.resize(std::size_t{channel.mask} + 1);
        // A mask of 0xFFFFFFFF would make this loop endless and the table huge; create asks for
        // tables only when no mask has more than 16 bits set.
        for (std::uint32_t value = 0; value <= channel.mask; ++value) {
            channel.table[value] = scaleChannel(value, channel.max);
        }
    }
    return channel;
}

RowConverter::Function bitFieldsFunction(const BmpFormat& format, bool wide)
{
    const auto& m = format.masks;
    // Needs masks that lie within the 16-bit word, since the table function cannot work without
    // the tables that create omits for wide masks.
    if (format.bitCount == 16) {
        return rowBitFieldsTable<std::uint16_t>;
    }
    // These two layouts need no scaling, so their functions ignore the channels. Any other alpha
    // mask falls through to the general functions.
    if (m[0] == 0x00FF0000 && m[1] == 0x0000FF00 && m[2] == 0x000000FF) {
        if (m[3] == 0) {
            return rowXrgb32;
        }
        if (m[3] == 0xFF000000) {
            return rowArgb32;
        }
    }
    return wide ? rowBitFieldsWide : rowBitFieldsTable<std::uint32_t>;
}

}  // namespace

RowConverter RowConverter::create(const BmpFormat& format, std::uint32_t colourKey)
{
    RowConverter converter;
    switch (format.encoding) {
    case BmpEncoding::palette:
        for (std::size_t i = 0; i < format.palette.size(); ++i) {
            const std::uint32_t colour = format.palette[i];
            // Keying the 256 entries once spares a comparison per pixel. A key of 0 means none.
            converter.context_.palette[i] = colourKey != 0 && colour == colourKey ? 0 : colour;
        }
        converter.keysItself_ = true;
        switch (format.bitCount) {
        case 1:
            converter.function_ = rowPalette<1>;
            break;
        case 2:
            converter.function_ = rowPalette<2>;
            break;
        case 4:
            converter.function_ = rowPalette<4>;
            break;
        default:
            converter.function_ = rowPalette<8>;
            break;
        }
        break;
    case BmpEncoding::rgb24:
        converter.function_ = rowBgr24;
#ifdef VEXIL_BMP_SSSE3
        if (__builtin_cpu_supports("ssse3")) {
            converter.function_ = rowBgr24Ssse3;
            // Only the keyed variant reads context_.key; the other two 24-bit functions leave
            // key-coloured pixels as they are, so keysItself_ is not set for them.
            if (colourKey != 0) {
                converter.function_ = rowBgr24Ssse3Keyed;
                converter.context_.key = colourKey;
                converter.keysItself_ = true;
            }
        }
#endif
        break;
    case BmpEncoding::bitFields: {
        // One wide mask moves all four channels to arithmetic, as the tables are built for all or
        // for none.
        const bool wide = std::any_of(format.masks.begin(), format.masks.end(),
                                      [](std::uint32_t mask) { return std::popcount(mask) > 16; });
        converter.function_ = bitFieldsFunction(format, wide);
        for (std::size_t i = 0; i < 4; ++i) {
            converter.context_.channels[i] = channelFor(format.masks[i], !wide);
        }
        // Set only when the file has no alpha channel; otherwise 0, so that the stored alpha comes
        // through the OR unchanged.
        converter.context_.opaque = format.masks[3] == 0 ? opaqueAlpha : 0;
        break;
    }
    // Run-length data has no fixed-size rows to convert, so no row function is chosen here.
    case BmpEncoding::rle4:
    case BmpEncoding::rle8:
    case BmpEncoding::rle24:
        break;
    }
    return converter;
}

}  // namespace vexil::bitmap::detail
