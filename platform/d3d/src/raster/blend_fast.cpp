#include "blend_kernels.h"

#include <vexil/bitmap/pixel.h>

#include "modulation_step.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define VEXIL_HAS_AVX2_LOOPS 1
#define VEXIL_AVX2 __attribute__((target("avx2")))
#endif

namespace vexil::d3d::raster {

namespace {

// One pixel, the reference arithmetic; the vector loops compute exactly the same.
template <FastBlend Mode, bool Modulate>
inline std::uint32_t blendPixel(std::uint32_t texel, std::uint32_t target, std::uint32_t color)
{
    std::uint32_t s[4], d[4];
    for (int c = 0; c < 4; ++c) {
        s[c] = (texel >> (8 * c)) & 0xFF;
        d[c] = (target >> (8 * c)) & 0xFF;
        if constexpr (Modulate)
            s[c] = div255(s[c] * ((color >> (8 * c)) & 0xFF));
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

template <FastBlend Mode, bool Modulate, bool ForceOpaque>
void blendScalar(const std::uint32_t* texels, std::uint8_t* target, int count, const BlendParams& params)
{
    for (int i = 0; i < count; ++i) {
        std::uint32_t d;
        std::memcpy(&d, target + 4 * i, 4);
        std::uint32_t result = blendPixel<Mode, Modulate>(texels[i], d, params.color);
        if constexpr (ForceOpaque)
            result |= bitmap::opaqueAlpha;
        std::memcpy(target + 4 * i, &result, 4);
    }
}

#if defined(__SSE2__)

// What a loop sets up once per span.
struct Sse2Constants {
    __m128i widen;        // the high byte each texel byte is widened with: 0x80 to modulate, or 0
    __m128i multipliers;  // the modulation's (modulation_step.h), two pixels' worth
    __m128i biases;       // what the high byte adds through them
    __m128i rounding;     // added to a product before its division by 255
};

template <bool Modulate, bool ForceOpaque>
inline Sse2Constants sse2Constants(const BlendParams& params)
{
    Sse2Constants k{};
    k.widen = _mm_setzero_si128();
    if constexpr (Modulate) {
        const auto& multipliers = modulationMultipliers();
        short m[4];
        for (int c = 0; c < 4; ++c)
            m[c] = short(multipliers[(params.color >> (8 * c)) & 0xFF]);
        k.widen = _mm_set1_epi8(char(kModulationWiden >> 8));
        k.multipliers = _mm_setr_epi16(m[0], m[1], m[2], m[3], m[0], m[1], m[2], m[3]);
        k.biases = _mm_srli_epi16(k.multipliers, 1);
    }
    // The rounding addition saturates; in the alpha channel of an X8R8G8B8 target it takes the
    // added term to 256, which packs to 0xFF, so no pass sets the X byte afterwards.
    const short alphaRounding = ForceOpaque ? short(0xFFFF) : 128;
    k.rounding = _mm_setr_epi16(128, 128, 128, alphaRounding, 128, 128, 128, alphaRounding);
    return k;
}

inline __m128i divide255(__m128i roundedProduct)
{
    return _mm_mulhi_epu16(roundedProduct, _mm_set1_epi16(257));
}

// Two pixels widened to 16 bits per channel (with 0x80 as the high byte when modulating); dHigh holds
// each target channel as d * 256 + 128.
template <FastBlend Mode, bool Modulate>
inline __m128i blendHalf(__m128i s, __m128i d, __m128i dHigh, const Sse2Constants& k)
{
    if constexpr (Modulate)
        s = _mm_sub_epi16(_mm_mulhi_epu16(s, k.multipliers), k.biases);
    if constexpr (Mode == FastBlend::copy) {
        (void)d;
        (void)dHigh;
        return s;
    } else {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        if constexpr (Mode == FastBlend::over) {
            // s * a + d * (255 - a) + 128 as d * 255 + 128 + (s - d) * a: one product instead of
            // two. The terms wrap in 16 bits, but the sum is below 65536, so it comes out exact.
            return divide255(_mm_add_epi16(_mm_sub_epi16(dHigh, d), _mm_mullo_epi16(_mm_sub_epi16(s, d), a)));
        } else {
            (void)d;
            (void)dHigh;
            return divide255(_mm_adds_epu16(_mm_mullo_epi16(s, a), k.rounding));  // added to the target after packing
        }
    }
}

// Four pixels.
template <FastBlend Mode, bool Modulate, bool ForceOpaque>
inline __m128i blendFour(__m128i s, __m128i d, const Sse2Constants& k)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i result;
    if constexpr (Mode == FastBlend::copy && !Modulate) {
        result = s;
    } else {
        const __m128i half = _mm_set1_epi8(char(0x80));
        const __m128i low = blendHalf<Mode, Modulate>(_mm_unpacklo_epi8(s, k.widen), _mm_unpacklo_epi8(d, zero),
                                                      _mm_unpacklo_epi8(half, d), k);
        const __m128i high = blendHalf<Mode, Modulate>(_mm_unpackhi_epi8(s, k.widen), _mm_unpackhi_epi8(d, zero),
                                                       _mm_unpackhi_epi8(half, d), k);
        result = _mm_packus_epi16(low, high);
        if constexpr (Mode == FastBlend::add)
            result = _mm_adds_epu8(result, d);
    }
    if constexpr (ForceOpaque && Mode != FastBlend::add)
        result = _mm_or_si128(result, _mm_set1_epi32(int(bitmap::opaqueAlpha)));
    return result;
}

// The alpha bytes of four texels from `texels` on, 0 where all four are transparent. Plain loads
// and integer operations: the vector units are what these loops wait for, the integer ones idle.
inline std::uint64_t alphaBits(const std::uint32_t* texels)
{
    std::uint64_t low, high;
    std::memcpy(&low, texels, 8);
    std::memcpy(&high, texels + 2, 8);
    return (low | high) & 0xFF000000FF000000u;
}

template <FastBlend Mode, bool Modulate, bool ForceOpaque>
void blendSse2(const std::uint32_t* texels, std::uint8_t* target, int count, const BlendParams& params)
{
    const Sse2Constants k = sse2Constants<Modulate, ForceOpaque>(params);
    auto load = [](const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); };
    auto store = [](void* at, __m128i value) { _mm_storeu_si128(static_cast<__m128i*>(at), value); };
    int i = 0;
    // Eight pixels a step: the test for transparent texels is shared, and the two halves overlap.
    for (; i + 8 <= count; i += 8) {
        if constexpr (Mode != FastBlend::copy) {
            // Eight fully transparent texels leave the target as it is.
            if ((alphaBits(texels + i) | alphaBits(texels + i + 4)) == 0)
                continue;
        }
        const __m128i s0 = load(texels + i);
        const __m128i s1 = load(texels + i + 4);
        std::uint8_t* out = target + 4 * i;
        const __m128i d0 = load(out);
        const __m128i d1 = load(out + 16);
        store(out, blendFour<Mode, Modulate, ForceOpaque>(s0, d0, k));
        store(out + 16, blendFour<Mode, Modulate, ForceOpaque>(s1, d1, k));
    }
    if (i + 4 <= count) {
        const __m128i s = load(texels + i);
        std::uint8_t* out = target + 4 * i;
        if (Mode == FastBlend::copy || alphaBits(texels + i) != 0)
            store(out, blendFour<Mode, Modulate, ForceOpaque>(s, load(out), k));
        i += 4;
    }
    blendScalar<Mode, Modulate, ForceOpaque>(texels + i, target + 4 * i, count - i, params);
}

#endif

#if defined(VEXIL_HAS_AVX2_LOOPS)

struct Avx2Constants {
    __m256i widen, multipliers, biases, rounding;
};

template <bool Modulate, bool ForceOpaque>
VEXIL_AVX2 inline Avx2Constants avx2Constants(const BlendParams& params)
{
    const Sse2Constants k = sse2Constants<Modulate, ForceOpaque>(params);
    return {_mm256_broadcastsi128_si256(k.widen), _mm256_broadcastsi128_si256(k.multipliers),
            _mm256_broadcastsi128_si256(k.biases), _mm256_broadcastsi128_si256(k.rounding)};
}

// Four pixels (two per 128-bit lane) widened to 16 bits per channel, as in blendHalf.
template <FastBlend Mode, bool Modulate>
VEXIL_AVX2 inline __m256i blendQuarter(__m256i s, __m256i d, __m256i dHigh, const Avx2Constants& k,
                                       __m256i alphaShuffle)
{
    if constexpr (Modulate)
        s = _mm256_sub_epi16(_mm256_mulhi_epu16(s, k.multipliers), k.biases);
    if constexpr (Mode == FastBlend::copy) {
        (void)d;
        (void)dHigh;
        (void)alphaShuffle;
        return s;
    } else {
        const __m256i a = _mm256_shuffle_epi8(s, alphaShuffle);
        const __m256i by257 = _mm256_set1_epi16(257);
        if constexpr (Mode == FastBlend::over) {
            const __m256i sum =
                _mm256_add_epi16(_mm256_sub_epi16(dHigh, d), _mm256_mullo_epi16(_mm256_sub_epi16(s, d), a));
            return _mm256_mulhi_epu16(sum, by257);
        } else {
            (void)d;
            (void)dHigh;
            return _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(s, a), k.rounding), by257);
        }
    }
}

template <FastBlend Mode, bool Modulate, bool ForceOpaque>
VEXIL_AVX2 void blendAvx2(const std::uint32_t* texels, std::uint8_t* target, int count, const BlendParams& params)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(int(bitmap::opaqueAlpha));
    const __m256i half = _mm256_set1_epi8(char(0x80));
    const Avx2Constants k = avx2Constants<Modulate, ForceOpaque>(params);
    // Copies each widened pixel's alpha (bytes 6-7 and 14-15 of a lane) into its four channels.
    const __m256i alphaShuffle = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6,
                                                  7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i));
        __m256i* out = reinterpret_cast<__m256i*>(target + 4 * i);
        if constexpr (Mode != FastBlend::copy) {
            if (_mm256_testz_si256(s, alphaMask))
                continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        __m256i result;
        if constexpr (Mode == FastBlend::copy && !Modulate) {
            result = s;
        } else {
            const __m256i low = blendQuarter<Mode, Modulate>(_mm256_unpacklo_epi8(s, k.widen),
                                                             _mm256_unpacklo_epi8(d, zero),
                                                             _mm256_unpacklo_epi8(half, d), k, alphaShuffle);
            const __m256i high = blendQuarter<Mode, Modulate>(_mm256_unpackhi_epi8(s, k.widen),
                                                              _mm256_unpackhi_epi8(d, zero),
                                                              _mm256_unpackhi_epi8(half, d), k, alphaShuffle);
            result = _mm256_packus_epi16(low, high);
            if constexpr (Mode == FastBlend::add)
                result = _mm256_adds_epu8(result, d);
        }
        if constexpr (ForceOpaque && Mode != FastBlend::add)
            result = _mm256_or_si256(result, alphaMask);
        _mm256_storeu_si256(out, result);
    }
    // The upper halves of the vector registers are cleared before SSE2 code runs: the compiler
    // left them dirty on the unmodulated loops' way out, and SSE2 code after that (the loops here
    // and any of the caller's) ran several times slower until something cleared them.
    _mm256_zeroupper();
    blendSse2<Mode, Modulate, ForceOpaque>(texels + i, target + 4 * i, count - i, params);
}

#endif

template <FastBlend Mode, bool Modulate, bool ForceOpaque>
SpanBlender pickWidth(VectorWidth width)
{
    switch (width) {
    case VectorWidth::best:
        return pickWidth<Mode, Modulate, ForceOpaque>(canRun(VectorWidth::avx2) ? VectorWidth::avx2
                                                                                : VectorWidth::sse2);
    case VectorWidth::avx2:
#if defined(VEXIL_HAS_AVX2_LOOPS)
        return blendAvx2<Mode, Modulate, ForceOpaque>;
#else
        return nullptr;
#endif
    case VectorWidth::sse2:
#if defined(__SSE2__)
        return blendSse2<Mode, Modulate, ForceOpaque>;
#else
        return blendScalar<Mode, Modulate, ForceOpaque>;
#endif
    }
    return nullptr;
}

template <FastBlend Mode>
SpanBlender pick(bool modulate, bool forceOpaque, VectorWidth width)
{
    if (modulate)
        return forceOpaque ? pickWidth<Mode, true, true>(width) : pickWidth<Mode, true, false>(width);
    return forceOpaque ? pickWidth<Mode, false, true>(width) : pickWidth<Mode, false, false>(width);
}

}  // namespace

bool canRun(VectorWidth width)
{
    switch (width) {
    case VectorWidth::best:
    case VectorWidth::sse2:
        return true;
    case VectorWidth::avx2:
#if defined(VEXIL_HAS_AVX2_LOOPS)
    {
        // VEXIL_NO_AVX2 in the environment runs the SSE2 loops, as a processor without AVX2 would.
        static const bool avx2 = __builtin_cpu_supports("avx2") && !std::getenv("VEXIL_NO_AVX2");
        return avx2;
    }
#else
        return false;
#endif
    }
    return false;
}

SpanBlender fastSpanBlender(FastBlend mode, bool modulate, bool forceOpaque, VectorWidth width)
{
    if (!canRun(width))
        return nullptr;
    switch (mode) {
    case FastBlend::copy:
        return pick<FastBlend::copy>(modulate, forceOpaque, width);
    case FastBlend::over:
        return pick<FastBlend::over>(modulate, forceOpaque, width);
    case FastBlend::add:
        return pick<FastBlend::add>(modulate, forceOpaque, width);
    }
    return nullptr;
}

}  // namespace vexil::d3d::raster
