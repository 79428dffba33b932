/*
 * Blends A8R8G8B8 texels into 32-bit target pixels for the copy, over and add modes, in steps of
 * eight, four or one. Mode, modulation and forced opacity are template parameters, so a loop
 * carries no tests for them; fastSpanBlender turns the run-time values into one instantiation
 * through pick and pickWidth and returns its address. Control then runs downwards: the AVX2 loop
 * passes its leftover pixels to the SSE2 loop, which passes its own to the scalar one. The three
 * must therefore agree bit for bit, or a pixel's colour would depend on its place in the span.
 */
#include "blend_kernels.h"

#include <vexil/bitmap/pixel.h>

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

// Eight 16-bit products divided by 255, rounded.
inline __m128i div255x8(__m128i x)
{
    // The same steps as div255. The largest input, 65025, plus 128 still fits 16 unsigned bits,
    // and taking the high half of the product with 257 is the shift by 16.
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Two pixels widened to 16 bits per channel.
template <FastBlend Mode, bool Modulate>
inline __m128i blendHalf(__m128i s, __m128i d, __m128i color)
{
    if constexpr (Modulate)
        s = div255x8(_mm_mullo_epi16(s, color));
    if constexpr (Mode == FastBlend::copy) {
        (void)d;
        return s;
    } else {
        // 0xFF selects word 3, the alpha, for all four words of each pixel. It must follow the
        // modulation, as in blendPixel.
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
        if constexpr (Mode == FastBlend::over) {
            // s * a + d * (255 - a) as d * 255 + (s - d) * a: one product instead of two. The
            // terms wrap in 16 bits, but the sum is below 65536, so it comes out exact.
            const __m128i d255 = _mm_sub_epi16(_mm_slli_epi16(d, 8), d);
            // With s = 10, d = 200 and a = 255: d255 is 51000, (s - d) * a is -48450, which wraps
            // to 17086, and their sum wraps to 2550, which divides to 10.
            return div255x8(_mm_add_epi16(d255, _mm_mullo_epi16(_mm_sub_epi16(s, d), a)));
        } else {
            return div255x8(_mm_mullo_epi16(s, a));  // added to the target after packing
        }
    }
}

// Four pixels a step, each half of the register widened to 16 bits, blended and packed again.
// Neither pointer needs alignment.
template <FastBlend Mode, bool Modulate, bool ForceOpaque>
void blendSse2(const std::uint32_t* texels, std::uint8_t* target, int count, const BlendParams& params)
{
    const __m128i zero = _mm_setzero_si128();
    // Serves twice: to pick out the texel alphas for the transparency test and to set the X byte
    // of an opaque target.
    const __m128i alphaMask = _mm_set1_epi32(int(bitmap::opaqueAlpha));
    const __m128i color = _mm_unpacklo_epi8(_mm_set1_epi32(int(params.color)), zero);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
        __m128i* out = reinterpret_cast<__m128i*>(target + 4 * i);
        // Copy must not skip, since its transparent texels replace the target. The test may look
        // at the unmodulated alpha because zero stays zero under any colour. Skipped pixels are
        // not written at all, so with ForceOpaque their X byte has to be 0xFF already.
        if constexpr (Mode != FastBlend::copy) {
            // Four fully transparent texels leave the target as it is.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaMask), zero)) == 0xFFFF)
                continue;
        }
        const __m128i d = _mm_loadu_si128(out);
        __m128i result;
        if constexpr (Mode == FastBlend::copy && !Modulate) {
            result = s;
        } else {
            const __m128i low =
                blendHalf<Mode, Modulate>(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), color);
            const __m128i high =
                blendHalf<Mode, Modulate>(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), color);
            // Packing undoes the unpacking, so the pixels return to their order. The add mode adds
            // the target only here, on bytes, where the add saturates at 255.
            result = _mm_packus_epi16(low, high);
            if constexpr (Mode == FastBlend::add)
                result = _mm_adds_epu8(result, d);
        }
        if constexpr (ForceOpaque)
            result = _mm_or_si128(result, alphaMask);
        _mm_storeu_si128(out, result);
    }
    // At most three pixels are left; with none left the scalar loop does nothing.
    blendScalar<Mode, Modulate, ForceOpaque>(texels + i, target + 4 * i, count - i, params);
}

#endif

#if defined(VEXIL_HAS_AVX2_LOOPS)

VEXIL_AVX2 inline __m256i div255x16(__m256i x)
{
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Four pixels (two per 128-bit lane) widened to 16 bits per channel.
template <FastBlend Mode, bool Modulate>
VEXIL_AVX2 inline __m256i blendQuarter(__m256i s, __m256i d, __m256i color, __m256i alphaShuffle)
{
    if constexpr (Modulate)
        s = div255x16(_mm256_mullo_epi16(s, color));
    if constexpr (Mode == FastBlend::copy) {
        (void)d;
        (void)alphaShuffle;
        return s;
    } else {
        // The shuffle works inside each 128-bit lane, which suffices because a widened pixel never
        // crosses lanes.
        const __m256i a = _mm256_shuffle_epi8(s, alphaShuffle);
        if constexpr (Mode == FastBlend::over) {
            // As in blendHalf: d * 255 + (s - d) * a, exact in 16 bits.
            const __m256i d255 = _mm256_sub_epi16(_mm256_slli_epi16(d, 8), d);
            return div255x16(_mm256_add_epi16(d255, _mm256_mullo_epi16(_mm256_sub_epi16(s, d), a)));
        } else {
            return div255x16(_mm256_mullo_epi16(s, a));
        }
    }
}

template <FastBlend Mode, bool Modulate, bool ForceOpaque>
VEXIL_AVX2 void blendAvx2(const std::uint32_t* texels, std::uint8_t* target, int count, const BlendParams& params)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(int(bitmap::opaqueAlpha));
    const __m256i color = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(params.color)), zero);
    // Copies each widened pixel's alpha (bytes 6-7 and 14-15 of a lane) into its four channels.
    const __m256i alphaShuffle = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6,
                                                  7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + i));
        __m256i* out = reinterpret_cast<__m256i*>(target + 4 * i);
        if constexpr (Mode != FastBlend::copy) {
            // testz is true when no alpha bit is set in any of the eight texels.
            if (_mm256_testz_si256(s, alphaMask))
                continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        __m256i result;
        if constexpr (Mode == FastBlend::copy && !Modulate) {
            result = s;
        } else {
            // Unpacking goes by lane, so low holds pixels 0, 1, 4, 5 and high holds 2, 3, 6, 7.
            // The pack below also goes by lane and restores 0 to 7 without a permute.
            const __m256i low = blendQuarter<Mode, Modulate>(_mm256_unpacklo_epi8(s, zero),
                                                             _mm256_unpacklo_epi8(d, zero), color, alphaShuffle);
            const __m256i high = blendQuarter<Mode, Modulate>(_mm256_unpackhi_epi8(s, zero),
                                                              _mm256_unpackhi_epi8(d, zero), color, alphaShuffle);
            result = _mm256_packus_epi16(low, high);
            if constexpr (Mode == FastBlend::add)
                result = _mm256_adds_epu8(result, d);
        }
        if constexpr (ForceOpaque)
            result = _mm256_or_si256(result, alphaMask);
        _mm256_storeu_si256(out, result);
    }
    // A span of 15 pixels takes eight here, four in the SSE2 loop and three in the scalar loop.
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
