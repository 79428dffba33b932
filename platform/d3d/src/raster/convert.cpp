#include "convert.h"

#include <vexil/bitmap/pixel.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vexil::d3d::raster {

namespace {

#if defined(__x86_64__)
// 32 bytes at a time where the processor has them. Being VEX-coded also keeps the loop at full
// speed after a 256-bit loop that left the upper halves of the vector registers in use, which
// slows the legacy SSE2 loop below to a third.
__attribute__((target("avx2"))) void orRowAvx2(const std::uint8_t* row, std::uint32_t* out, int count,
                                               std::uint32_t mask)
{
    const __m256i bits = _mm256_set1_epi32(int(mask));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(pixels, bits));
    }
    for (; i < count; ++i) {
        std::uint32_t pixel;
        std::memcpy(&pixel, row + 4 * i, 4);
        out[i] = pixel | mask;
    }
}
#endif

// orRow in 16-byte steps: a block of a compare, or a processor without AVX2.
void orRowSse2(const std::uint8_t* row, std::uint32_t* out, int count, std::uint32_t mask)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i bits = _mm_set1_epi32(int(mask));
    for (; i + 4 <= count; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(pixels, bits));
    }
#endif
    for (; i < count; ++i) {
        std::uint32_t pixel;
        std::memcpy(&pixel, row + 4 * i, 4);
        out[i] = pixel | mask;
    }
}

// One pass over the row: copying first and setting the bits after would carry a frame through
// memory twice. The same switch as the blend loops' (VEXIL_NO_AVX2 takes the SSE2 steps).
void orRow(const std::uint8_t* row, std::uint32_t* out, int count, std::uint32_t mask)
{
#if defined(__x86_64__)
    if (canRun(VectorWidth::avx2)) {
        orRowAvx2(row, out, count, mask);
        return;
    }
#endif
    orRowSse2(row, out, count, mask);
}

// Whether any of `count` (at most kRunBlock) pixels of `row` differs from `shown` once converted.
bool blockDiffers(const std::uint8_t* row, D3DFORMAT format, const std::uint32_t* shown, int count)
{
    if (format == D3DFMT_R5G6B5) {
        for (int i = 0; i < count; ++i) {
            std::uint16_t pixel;
            std::memcpy(&pixel, row + 2 * i, 2);
            if (unpackRgb565(pixel) != shown[i])
                return true;
        }
        return false;
    }
    int i = 0;
#if defined(__SSE2__)
    if (count == kRunBlock) {
        const __m128i bits = _mm_set1_epi32(int(bitmap::opaqueAlpha));
        __m128i differ = _mm_setzero_si128();
        for (; i < kRunBlock; i += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * i));
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shown + i));
            differ = _mm_or_si128(differ, _mm_xor_si128(_mm_or_si128(pixels, bits), old));
        }
        return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xFFFF;
    }
#endif
    for (; i < count; ++i) {
        std::uint32_t pixel;
        std::memcpy(&pixel, row + 4 * i, 4);
        if ((pixel | bitmap::opaqueAlpha) != shown[i])
            return true;
    }
    return false;
}

// convertChanged for 32-bit pixels, 16 at a time: two 32-byte halves compared together.
#if defined(__x86_64__)
__attribute__((target("avx2"))) PixelRun convertChangedAvx2(const std::uint8_t* row, std::uint32_t* shown, int count)
{
    const __m256i bits = _mm256_set1_epi32(int(bitmap::opaqueAlpha));
    int first = count, last = 0;
    int at = 0;
    for (; at + kRunBlock <= count; at += kRunBlock) {
        const __m256i a = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * at)), bits);
        const __m256i b =
            _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4 * at + 32)), bits);
        auto* out = reinterpret_cast<__m256i*>(shown + at);
        const __m256i differ = _mm256_or_si256(_mm256_xor_si256(a, _mm256_loadu_si256(out)),
                                               _mm256_xor_si256(b, _mm256_loadu_si256(out + 1)));
        if (_mm256_testz_si256(differ, differ))
            continue;
        _mm256_storeu_si256(out, a);
        _mm256_storeu_si256(out + 1, b);
        first = std::min(first, at);
        last = at + kRunBlock;
    }
    _mm256_zeroupper();
    if (at < count && blockDiffers(row + 4 * at, D3DFMT_X8R8G8B8, shown + at, count - at)) {
        orRowSse2(row + 4 * at, shown + at, count - at, bitmap::opaqueAlpha);
        first = std::min(first, at);
        last = count;
    }
    return first < last ? PixelRun{first, last} : PixelRun{};
}
#endif

// convertChanged for 32-bit pixels, a block at a time in 16-byte steps.
PixelRun convertChangedBlocks(const std::uint8_t* row, std::uint32_t* shown, int count)
{
    int first = count, last = 0;
    for (int at = 0; at < count; at += kRunBlock) {
        const int n = std::min(kRunBlock, count - at);
        if (!blockDiffers(row + 4 * at, D3DFMT_X8R8G8B8, shown + at, n))
            continue;
        orRowSse2(row + 4 * at, shown + at, n, bitmap::opaqueAlpha);
        first = std::min(first, at);
        last = at + n;
    }
    return first < last ? PixelRun{first, last} : PixelRun{};
}

void widenRow(const std::uint8_t* row, std::uint32_t* out, int count)
{
    for (int i = 0; i < count; ++i) {
        std::uint16_t pixel;
        std::memcpy(&pixel, row + 2 * i, 2);
        out[i] = unpackRgb565(pixel);
    }
}

}  // namespace

void rowToOpaqueArgb(const std::uint8_t* row, D3DFORMAT format, std::uint32_t* out, int count)
{
    if (format == D3DFMT_R5G6B5)
        widenRow(row, out, count);
    else
        orRow(row, out, count, bitmap::opaqueAlpha);
}

PixelRun changedRun(const std::uint8_t* row, D3DFORMAT format, const std::uint32_t* shown, int count)
{
    // blockRun counts in pixels, so the step in bytes has to follow the format.
    const int bytes = format == D3DFMT_R5G6B5 ? 2 : 4;
    return blockRun(count,
                    [&](int at, int n) { return blockDiffers(row + std::size_t(at) * bytes, format, shown + at, n); });
}

PixelRun convertChanged(const std::uint8_t* row, D3DFORMAT format, std::uint32_t* shown, int count, VectorWidth width)
{
    if (format == D3DFMT_R5G6B5) {
        const PixelRun run = changedRun(row, format, shown, count);
        widenRow(row + 2 * std::size_t(run.begin), shown + run.begin, run.end - run.begin);
        return run;
    }
#if defined(__x86_64__)
    if (width != VectorWidth::sse2 && canRun(VectorWidth::avx2))
        return convertChangedAvx2(row, shown, count);
#endif
    return convertChangedBlocks(row, shown, count);
}

void rowToArgb(const std::uint8_t* row, D3DFORMAT format, std::uint32_t* out, int count)
{
    // For A8R8G8B8 the mask is 0, which makes orRow a plain copy and keeps the stored alpha.
    if (format == D3DFMT_R5G6B5)
        widenRow(row, out, count);
    else
        orRow(row, out, count, format == D3DFMT_A8R8G8B8 ? 0u : bitmap::opaqueAlpha);
}

}  // namespace vexil::d3d::raster
