#include "blend_kernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexil::d3d::raster {

namespace {

// One pixel, the reference arithmetic; the vector loops compute exactly the same.
template <FastBlend Mode, bool Modulate>
inline std::uint32_t blendPixel(std::uint32_t texel, std::uint32_t target, std::uint32_t colour)
{
    std::uint32_t s[4], d[4];
    for (int c = 0; c < 4; ++c) {
        s[c] = (texel >> (8 * c)) & 0xFF;
        d[c] = (target >> (8 * c)) & 0xFF;
        if constexpr (Modulate)
            s[c] = div255(s[c] * ((colour >> (8 * c)) & 0xFF));
    }
    const std::uint32_t a = s[3];
    std::uint32_t result = 0;
    for (int c = 0; c < 4; ++c) {
        std::uint32_t v = s[c];
        if constexpr (Mode == FastBlend::over) {
            v = div255(s[c] * a + d[c] * (255 - a));
        } else if constexpr (Mode == FastBlend::add) {
            v = d[c] + div255(s[c] * a);
            v = v > 255 ? 255 : v;
        }
        result |= v << (8 * c);
    }
    return result;
}

#if defined(__SSE2__)

struct Vectors {
    __m128i zero = _mm_setzero_si128();
    __m128i k128 = _mm_set1_epi16(128);
    __m128i k257 = _mm_set1_epi16(257);
    __m128i k255 = _mm_set1_epi16(255);
    __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    __m128i colour;
    explicit Vectors(std::uint32_t c)
    {
        const __m128i packed = _mm_set1_epi32(int(c));
        colour = _mm_unpacklo_epi8(packed, _mm_setzero_si128());
    }
};

// Eight 16-bit products divided by 255, rounded.
inline __m128i div255x8(__m128i x, const Vectors& k)
{
    return _mm_mulhi_epu16(_mm_add_epi16(x, k.k128), k.k257);
}

inline __m128i broadcastAlpha(__m128i pixels16)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xFF), 0xFF);
}

// Two pixels widened to 16 bits per channel.
template <FastBlend Mode, bool Modulate>
inline __m128i blendHalf(__m128i s, __m128i d, const Vectors& k)
{
    if constexpr (Modulate)
        s = div255x8(_mm_mullo_epi16(s, k.colour), k);
    if constexpr (Mode == FastBlend::copy) {
        (void)d;
        return s;
    } else {
        const __m128i a = broadcastAlpha(s);
        if constexpr (Mode == FastBlend::over) {
            const __m128i inverse = _mm_xor_si128(a, k.k255);
            return div255x8(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, inverse)), k);
        } else {
            return div255x8(_mm_mullo_epi16(s, a), k);  // added to the target after packing
        }
    }
}

template <FastBlend Mode, bool Modulate, bool ForceOpaque>
void blendSpan(const std::uint32_t* texels, std::uint8_t* target, int count, const BlendSpec& spec)
{
    const Vectors k(spec.colour);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
        __m128i* out = reinterpret_cast<__m128i*>(target + 4 * i);
        if constexpr (Mode != FastBlend::copy) {
            // Four fully transparent texels leave the target as it is.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, k.alphaMask), k.zero)) == 0xFFFF)
                continue;
        }
        const __m128i d = _mm_loadu_si128(out);
        __m128i result;
        if constexpr (Mode == FastBlend::copy && !Modulate) {
            result = s;
        } else {
            const __m128i low = blendHalf<Mode, Modulate>(_mm_unpacklo_epi8(s, k.zero), _mm_unpacklo_epi8(d, k.zero), k);
            const __m128i high = blendHalf<Mode, Modulate>(_mm_unpackhi_epi8(s, k.zero), _mm_unpackhi_epi8(d, k.zero), k);
            result = _mm_packus_epi16(low, high);
            if constexpr (Mode == FastBlend::add)
                result = _mm_adds_epu8(result, d);
        }
        if constexpr (ForceOpaque)
            result = _mm_or_si128(result, k.alphaMask);
        _mm_storeu_si128(out, result);
    }
    for (; i < count; ++i) {
        std::uint32_t d;
        std::memcpy(&d, target + 4 * i, 4);
        std::uint32_t result = blendPixel<Mode, Modulate>(texels[i], d, spec.colour);
        if constexpr (ForceOpaque)
            result |= 0xFF000000u;
        std::memcpy(target + 4 * i, &result, 4);
    }
}

#else

template <FastBlend Mode, bool Modulate, bool ForceOpaque>
void blendSpan(const std::uint32_t* texels, std::uint8_t* target, int count, const BlendSpec& spec)
{
    for (int i = 0; i < count; ++i) {
        std::uint32_t d;
        std::memcpy(&d, target + 4 * i, 4);
        std::uint32_t result = blendPixel<Mode, Modulate>(texels[i], d, spec.colour);
        if constexpr (ForceOpaque)
            result |= 0xFF000000u;
        std::memcpy(target + 4 * i, &result, 4);
    }
}

#endif

template <FastBlend Mode>
SpanBlender pick(bool modulate, bool forceOpaque)
{
    if (modulate)
        return forceOpaque ? blendSpan<Mode, true, true> : blendSpan<Mode, true, false>;
    return forceOpaque ? blendSpan<Mode, false, true> : blendSpan<Mode, false, false>;
}

}  // namespace

SpanBlender fastSpanBlender(FastBlend mode, bool modulate, bool forceOpaque)
{
    switch (mode) {
    case FastBlend::copy:
        return pick<FastBlend::copy>(modulate, forceOpaque);
    case FastBlend::over:
        return pick<FastBlend::over>(modulate, forceOpaque);
    case FastBlend::add:
        return pick<FastBlend::add>(modulate, forceOpaque);
    }
    return nullptr;
}

}  // namespace vexil::d3d::raster
