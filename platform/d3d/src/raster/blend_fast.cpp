#include "blend_kernels.h"

#include <vexil/bitmap/pixel.h>

#include "modulation_step.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define VEXIL_HAS_AVX2_LOOPS 1
// Lets a single function use AVX2 while the rest is built for the baseline processor. A function
// marked this way may only be called once canRun(VectorWidth::avx2) has said yes; elsewhere it
// would stop on an illegal instruction.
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
    // Read after the modulation, so the colour's alpha scales the blend factor too: texel alpha
    // 128 under colour alpha 128 gives div255(16384) = 64.
    const std::uint32_t a = s[3];
    std::uint32_t result = 0;
    for (int c = 0; c < 4; ++c) {
        std::uint32_t v = s[c];
        if constexpr (Mode == FastBlend::over) {
            // The weights add up to 255, so the sum stays within the range where div255 is exact.
            // With s = 200, a = 128 and d = 100 it is 25600 + 12700 = 38300, giving 150. The alpha
            // channel goes through the same formula.
            v = div255(s[c] * a + d[c] * (255 - a));
        } else if constexpr (Mode == FastBlend::add) {
            // The sum can reach 510, so it is clamped before it is shifted into place; a carry
            // would spill into the next channel. The vector loops get the same clamp from a
            // saturating byte add.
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
        // memcpy, because the target is a byte pointer with no promise of alignment for a 32-bit
        // access.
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

// Where the loops find each pixel's alpha spread over its four 16-bit channels: shuffled out of
// the widened texels, or loaded from a table of the modulated alpha (modulation_step.h), one load
// per pixel in place of a shuffle per pixel. Shuffles and products are what these loops wait on,
// and the load units have room.
enum class AlphaLanes { shuffled, table };

// Two pixels widened to 16 bits per channel (with 0x80 as the high byte when modulating); dHigh holds
// each target channel as d * 256 + 128; a, with table lanes, holds the pixels' alpha lanes.
template <FastBlend Mode, bool Modulate, AlphaLanes Lanes>
inline __m128i blendHalf(__m128i s, __m128i d, __m128i dHigh, __m128i a, const Sse2Constants& k)
{
    if constexpr (Modulate)
        s = _mm_sub_epi16(_mm_mulhi_epu16(s, k.multipliers), k.biases);
    if constexpr (Mode == FastBlend::copy) {
        (void)d;
        (void)dHigh;
        (void)a;
        return s;
    } else {
        if constexpr (Lanes == AlphaLanes::shuffled)
            a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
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

// Four pixels; with table lanes, alphaLow and alphaHigh hold those of the first two and the last
// two.
template <FastBlend Mode, bool Modulate, bool ForceOpaque, AlphaLanes Lanes>
inline __m128i blendFour(__m128i s, __m128i d, const Sse2Constants& k, __m128i alphaLow, __m128i alphaHigh)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i result;
    if constexpr (Mode == FastBlend::copy && !Modulate) {
        (void)alphaLow;
        (void)alphaHigh;
        result = s;
    } else {
        const __m128i half = _mm_set1_epi8(char(0x80));
        const __m128i low = blendHalf<Mode, Modulate, Lanes>(_mm_unpacklo_epi8(s, k.widen), _mm_unpacklo_epi8(d, zero),
                                                             _mm_unpacklo_epi8(half, d), alphaLow, k);
        const __m128i high = blendHalf<Mode, Modulate, Lanes>(_mm_unpackhi_epi8(s, k.widen), _mm_unpackhi_epi8(d, zero),
                                                              _mm_unpackhi_epi8(half, d), alphaHigh, k);
        result = _mm_packus_epi16(low, high);
        if constexpr (Mode == FastBlend::add)
            result = _mm_adds_epu8(result, d);
    }
    if constexpr (ForceOpaque && Mode != FastBlend::add)
        result = _mm_or_si128(result, _mm_set1_epi32(int(bitmap::opaqueAlpha)));
    return result;
}

// The alpha lanes of two pixels whose texel alphas are first and second.
inline __m128i tableLanes(const std::uint64_t* table, unsigned first, unsigned second)
{
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + first));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(table + second)));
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

// The alpha bytes that all eight texels from `texels` on share: 0xFF000000FF000000 where all
// eight are opaque.
inline std::uint64_t opaqueBits(const std::uint32_t* texels)
{
    std::uint64_t p[4];
    std::memcpy(p, texels, 32);
    return p[0] & p[1] & p[2] & p[3] & 0xFF000000FF000000u;
}

template <FastBlend Mode, bool Modulate, bool ForceOpaque>
void blendSse2(const std::uint32_t* texels, std::uint8_t* target, int count, const BlendParams& params)
{
    // Up to three pixels alone first, so that the vector steps read and write the target aligned
    // (an aligned read folds into the instruction that uses it). A target off a pixel boundary,
    // which no render target is, is drawn pixel by pixel.
    if (count <= 0)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(target);
    const int head = (address & 3) != 0 ? count : std::min(count, int(((16 - (address & 15)) & 15) / 4));
    blendScalar<Mode, Modulate, ForceOpaque>(texels, target, head, params);
    texels += head;
    target += 4 * head;
    count -= head;

    // The table serves the modulated blends, whose alpha would otherwise be shuffled out of the
    // modulated texels; the plain ones measure no faster with it.
    constexpr AlphaLanes lanesFrom = Modulate && Mode != FastBlend::copy ? AlphaLanes::table : AlphaLanes::shuffled;
    const Sse2Constants k = sse2Constants<Modulate, ForceOpaque>(params);
    const std::uint64_t* table = nullptr;
    if constexpr (lanesFrom == AlphaLanes::table)
        table = modulatedAlphaLanes(params.color >> 24).data();
    // Four pixels from `texels` on into `target` on.
    auto four = [&](const std::uint32_t* from, std::uint8_t* into, __m128i alphaLow, __m128i alphaHigh) {
        auto* out = reinterpret_cast<__m128i*>(into);
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_store_si128(
            out, blendFour<Mode, Modulate, ForceOpaque, lanesFrom>(s, _mm_load_si128(out), k, alphaLow, alphaHigh));
    };
    const __m128i none = _mm_setzero_si128();
    const std::uint32_t* const end = texels + count;
    // Eight pixels a step share the test for transparent texels: eight fully transparent texels
    // leave the target as it is.
    for (; end - texels >= 8; texels += 8, target += 32) {
        if constexpr (Mode == FastBlend::copy) {
            four(texels, target, none, none);
            four(texels + 4, target + 16, none, none);
        } else if constexpr (lanesFrom == AlphaLanes::table) {
            // The alpha bytes are read once, for the test and as the table's indices.
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(texels);
            unsigned a[8];
            for (int p = 0; p < 8; ++p)
                a[p] = bytes[4 * p + 3];
            if ((a[0] | a[1] | a[2] | a[3] | a[4] | a[5] | a[6] | a[7]) == 0)
                continue;
            four(texels, target, tableLanes(table, a[0], a[1]), tableLanes(table, a[2], a[3]));
            four(texels + 4, target + 16, tableLanes(table, a[4], a[5]), tableLanes(table, a[6], a[7]));
        } else {
            if ((alphaBits(texels) | alphaBits(texels + 4)) == 0)
                continue;
            // Eight opaque texels drawn over are the texels themselves (the arithmetic gives
            // s * 255 / 255 exactly): a keyed sheet's inside is all such runs.
            if constexpr (Mode == FastBlend::over && !Modulate) {
                if (opaqueBits(texels) == 0xFF000000FF000000u) {
                    _mm_store_si128(reinterpret_cast<__m128i*>(target),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels)));
                    _mm_store_si128(reinterpret_cast<__m128i*>(target + 16),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 4)));
                    continue;
                }
            }
            four(texels, target, none, none);
            four(texels + 4, target + 16, none, none);
        }
    }
    if (end - texels >= 4) {
        if (Mode == FastBlend::copy || alphaBits(texels) != 0) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(texels);
            if constexpr (lanesFrom == AlphaLanes::table)
                four(texels, target, tableLanes(table, bytes[3], bytes[7]), tableLanes(table, bytes[11], bytes[15]));
            else
                four(texels, target, none, none);
        }
        texels += 4;
        target += 16;
    }
    blendScalar<Mode, Modulate, ForceOpaque>(texels, target, int(end - texels), params);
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
        // Eight opaque texels drawn over are the texels themselves (see blendSse2).
        if constexpr (Mode == FastBlend::over && !Modulate) {
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(s, alphaMask), alphaMask)) == -1) {
                _mm256_storeu_si256(out, s);
                continue;
            }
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

// Resolves `best` by calling itself with a concrete width, so the recursion is one level deep. In
// a build without SSE2, asking for sse2 yields the scalar loop, which is why canRun can promise
// that width unconditionally.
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

// Turns the two run-time flags into template arguments; each combination is a separate loop.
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
    // The answer is worked out on the first call and kept, so changing the environment later has
    // no effect. Only the variable's presence counts: even a value of 0 turns AVX2 off.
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

// Returns nullptr for a width this processor or build cannot run. That check comes before the
// choice of a loop, because pickWidth hands out the AVX2 loop on request without asking the
// processor.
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
