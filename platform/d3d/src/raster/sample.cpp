#include "sample.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexil::d3d::raster {

namespace {

// The two columns and two rows around a position, already clamped, with the weights of the second
// of each.
struct Taps {
    int x0, x1, y0, y1;
    std::uint32_t wx, wy;  // 0-255: weight of x1 and y1
};

inline Taps taps(std::int64_t u, std::int64_t v, const SampleLine& line)
{
    // The shift rounds down for negative positions too, so a quarter texel left of texel 0 gives x
    // = -1 and not 0.
    const int x = int(u >> kTexelFractionBits);
    const int y = int(v >> kTexelFractionBits);
    constexpr int weightShift = kTexelFractionBits - kWeightBits;
    // Each neighbour is clamped by itself. Beyond an edge both land on the same texel, and the
    // weight no longer matters.
    return {std::clamp(x, line.left, line.right - 1), std::clamp(x + 1, line.left, line.right - 1),
            std::clamp(y, line.top, line.bottom - 1), std::clamp(y + 1, line.top, line.bottom - 1),
            std::uint32_t(u >> weightShift) & 0xFF,   std::uint32_t(v >> weightShift) & 0xFF};
}

// The caller has clamped x and y; nothing is checked here.
inline std::uint32_t texel(const SampleLine& line, int x, int y)
{
    std::uint32_t value;
    std::memcpy(&value, line.texture->row(y) + 4 * std::size_t(x), 4);
    return value;
}

#if !defined(__SSE2__)
// The weights add up to 256, so w = 0 returns `a` unchanged. With 100, 200 and w = 64 the sum is
// 19200 + 12800 + 128, and the shift gives 125.
inline std::uint32_t lerpChannels(std::uint32_t a, std::uint32_t b, std::uint32_t w)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t ca = (a >> shift) & 0xFF;
        const std::uint32_t cb = (b >> shift) & 0xFF;
        result |= ((ca * (256 - w) + cb * w + 128) >> 8) << shift;
    }
    return result;
}
#endif

}  // namespace

void sampleBilinear(const SampleLine& line, int count, std::uint32_t* out)
{
    std::int64_t u = line.u;
    std::int64_t v = line.v;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i k128 = _mm_set1_epi16(128);
    for (int i = 0; i < count; ++i, u += line.du, v += line.dv) {
        const Taps t = taps(u, v, line);
        // [t00 t01] over [t10 t11], 16 bits per channel.
        const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(texel(line, t.x0, t.y0))),
                                                                 _mm_cvtsi32_si128(int(texel(line, t.x1, t.y0)))),
                                              zero);
        const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(texel(line, t.x0, t.y1))),
                                                                    _mm_cvtsi32_si128(int(texel(line, t.x1, t.y1)))),
                                                 zero);
        const __m128i wy = _mm_set1_epi16(short(t.wy));
        // Blends the upper and lower texels of both columns at once. The largest sum, 255 * 256 +
        // 128 = 65408, fits 16 unsigned bits, so the shift has to be the logical one.
        const __m128i column = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_sub_epi16(k256, wy)), _mm_mullo_epi16(bottom, wy)),
                          k128),
            8);
        // Weights: 256 - wx for the left texel (low half), wx for the right one (high half).
        const __m128i wx = _mm_set1_epi16(short(t.wx));
        const __m128i weights = _mm_unpacklo_epi64(_mm_sub_epi16(k256, wx), wx);
        const __m128i products = _mm_mullo_epi16(column, weights);
        // Moving the right texel's products onto the left's adds the two columns; only the low
        // four words mean anything from here on.
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(products, _mm_srli_si128(products, 8)), k128);
        // Packing leaves the finished pixel in the lowest 32 bits.
        out[i] = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srli_epi16(sum, 8), zero)));
    }
#else
    for (int i = 0; i < count; ++i, u += line.du, v += line.dv) {
        const Taps t = taps(u, v, line);
        // Columns first, then across: the same rounding as the vector loop.
        const std::uint32_t leftColumn = lerpChannels(texel(line, t.x0, t.y0), texel(line, t.x0, t.y1), t.wy);
        const std::uint32_t rightColumn = lerpChannels(texel(line, t.x1, t.y0), texel(line, t.x1, t.y1), t.wy);
        out[i] = lerpChannels(leftColumn, rightColumn, t.wx);
    }
#endif
}

void samplePoint(const SampleLine& line, int count, std::uint32_t* out)
{
    // Positions are measured from texel centres: half a texel further on is the texel's far edge.
    std::int64_t u = line.u + kTexelHalf;
    std::int64_t v = line.v + kTexelHalf;
    if (line.dv == 0) {
        // Along one texel row (no rotation): the row is found once.
        const int y = std::clamp(int(v >> kTexelFractionBits), line.top, line.bottom - 1);
        const auto* row = reinterpret_cast<const std::uint32_t*>(line.texture->row(y));
        // In locals: stores through `out` could otherwise be taken to change the line.
        const int left = line.left, last = line.right - 1;
        const std::int64_t du = line.du;
        if (du > 0 && 2 * du <= kTexelOne) {
            // Magnified: the samples come in runs of one texel, each texel found once.
            for (int i = 0; i < count;) {
                const std::int64_t x = u >> kTexelFractionBits;
                // The samples from here on whose positions stay short of the next texel. The room
                // is at most one texel and the step at most half of one: 32 bits divide faster.
                const auto room = std::uint32_t(((x + 1) << kTexelFractionBits) - u);
                const auto step = std::uint32_t(du);
                const int n = int(std::min<std::int64_t>((room + step - 1) / step, count - i));
                std::fill_n(out + i, n, row[std::clamp<std::int64_t>(x, left, last)]);
                i += n;
                u += n * du;
            }
            return;
        }
        for (int i = 0; i < count; ++i, u += du)
            out[i] = row[std::clamp(int(u >> kTexelFractionBits), left, last)];
        return;
    }
    for (int i = 0; i < count; ++i, u += line.du, v += line.dv) {
        const int x = std::clamp(int(u >> kTexelFractionBits), line.left, line.right - 1);
        const int y = std::clamp(int(v >> kTexelFractionBits), line.top, line.bottom - 1);
        out[i] = texel(line, x, y);
    }
}

}  // namespace vexil::d3d::raster
