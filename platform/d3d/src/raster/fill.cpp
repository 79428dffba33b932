/*
 * Fills rectangles of colour and depth buffers after clipping them to the buffer. fillRect
 * converts the colour to the stored format once, then goes through fillChanging, which compares
 * each row with that value and writes and marks only the run that differs. fillDepth goes through
 * fillRows, which writes without comparing and treats a whole buffer as a single run. Both report
 * what they wrote to the PixelBuffer, and that report has to cover each pixel touched.
 */
#include "fill.h"

#include <vexil/bitmap/pixel.h>

#include "convert.h"
#include "pixel_run.h"
#include "rect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vexil::d3d::raster {

namespace {

#if defined(__x86_64__)
// 32-byte stores where the processor has them: a clear is bound by how fast stores retire.
__attribute__((target("avx"))) void fill32Avx(std::uint32_t* p, std::size_t n, std::uint32_t value)
{
    // The aligned stores below fault on an address that is no multiple of 32, so single pixels go
    // first: from an address 20 bytes past a boundary, three pixels reach the next one. n is
    // tested too, as a short run may end before that.
    while (n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 31) != 0) {
        *p++ = value;
        --n;
    }
    const __m256i v = _mm256_set1_epi32(int(value));
    for (; n >= 32; n -= 32, p += 32) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 8), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 16), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + 24), v);
    }
    // Up to 31 pixels are left, or none.
    std::fill_n(p, n, value);
}
#endif

void fill32(std::uint32_t* p, std::size_t n, std::uint32_t value)
{
#if defined(__x86_64__)
    // The processor is asked once, on the first call; later fills only read the flag.
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) {
        fill32Avx(p, n, value);
        return;
    }
#endif
#if defined(__SSE2__)
    while (n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 15) != 0) {
        *p++ = value;
        --n;
    }
    const __m128i v = _mm_set1_epi32(int(value));
    for (; n >= 16; n -= 16, p += 16) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 4), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 8), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 12), v);
    }
#endif
    std::fill_n(p, n, value);
}

// Fills the part of `rect` on the buffer, if any.
template <class Pixel, class Fill>
void fillRows(PixelBuffer& buffer, const RECT& rect, Fill fill)
{
    const Rect whole = boundsOf(buffer);
    const Rect area = Rect::of(rect).intersected(whole);
    if (area.empty())
        return;
    // A whole buffer is one run: the padding at the row ends may take the colour too.
    if (area == whole) {
        fill(reinterpret_cast<Pixel*>(buffer.bits()), buffer.byteSize() / sizeof(Pixel));
        buffer.markAllWritten();
        return;
    }
    // Row by row, so that pixels left and right of the area keep their values.
    const auto width = std::size_t(area.width());
    for (auto y = int(area.top); y < int(area.bottom); ++y)
        fill(reinterpret_cast<Pixel*>(buffer.row(y)) + area.left, width);
    buffer.markWritten({LONG(area.left), LONG(area.top), LONG(area.right), LONG(area.bottom)});
}

static_assert(kRunBlock == 16, "the block tests below look at 16 pixels");

// Whether any of the kRunBlock pixels at p differs from `value`.
inline bool blockDiffers(const std::uint16_t* p, std::uint16_t value)
{
    // No early exit: a fixed count without a branch is easy for a compiler to turn into vector
    // code.
    bool any = false;
    for (int i = 0; i < 16; ++i)
        any |= p[i] != value;
    return any;
}

// Gathers the differing bits of four vectors and tests them once. The loads are unaligned because
// a block starts at the area's left edge, which can be any pixel.
inline bool blockDiffers(const std::uint32_t* p, std::uint32_t value)
{
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(int(value));
    __m128i differ = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), v);
    differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), v));
    differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), v));
    differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), v));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) != 0xFFFF;
#else
    bool any = false;
    for (int i = 0; i < 16; ++i)
        any |= p[i] != value;
    return any;
#endif
}

// Fills the part of `rect` on the buffer, writing and reporting to it only the pixels that change:
// a clear over the last frame's clear changes just where that frame drew, and a present then
// looks at nothing else.
template <class Pixel, class Fill>
void fillChanging(PixelBuffer& buffer, const RECT& rect, Pixel value, Fill fill)
{
    const Rect area = Rect::of(rect).intersected(boundsOf(buffer));
    if (area.empty())
        return;
    const auto width = int(area.width());
    for (auto y = int(area.top); y < int(area.bottom); ++y) {
        Pixel* p = reinterpret_cast<Pixel*>(buffer.row(y)) + area.left;
        const PixelRun run = blockRun(width, [&](int at, int n) {
            // blockDiffers reads 16 pixels whatever is asked, so the shorter block at the right
            // end is tested pixel by pixel.
            return n == kRunBlock ? blockDiffers(p + at, value)
                                  : std::any_of(p + at, p + at + n, [&](Pixel pixel) { return pixel != value; });
        });
        // A row that already holds the value is neither written nor marked.
        if (run.begin == run.end)
            continue;
        fill(p + run.begin, std::size_t(run.end - run.begin));
        // The run counts from the area's left edge, the mark from the buffer's. In an area 40 wide
        // from x = 10, a single differing pixel at x = 30 lies in block 16 to 32, so 26 to 42 is
        // filled and marked.
        buffer.markWritten({LONG(area.left + run.begin), y, LONG(area.left + run.end), y + 1});
    }
}

}  // namespace

void fillRect(PixelBuffer& target, RECT rect, D3DCOLOR colour)
{
    if (target.format() == D3DFMT_R5G6B5) {
        const std::uint16_t value = packRgb565(colour);
        fillChanging<std::uint16_t>(target, rect, value,
                                    [value](std::uint16_t* p, std::size_t n) { std::fill_n(p, n, value); });
        return;
    }
    // The value must be exactly what the buffer stores, as fillChanging compares against it.
    // Without the opaque X byte, pixels holding 0xFF there would differ at each clear.
    const std::uint32_t value = target.format() == D3DFMT_X8R8G8B8 ? (colour | bitmap::opaqueAlpha) : colour;
    fillChanging<std::uint32_t>(target, rect, value, [value](std::uint32_t* p, std::size_t n) { fill32(p, n, value); });
}

void fillDepth(PixelBuffer& depth, RECT rect, float z)
{
    // The clamp comes first, since a depth outside 0 to 1 would wrap in 16 bits. lround takes
    // halves away from zero: 0.5 gives 32767.5 and is stored as 32768.
    const auto value = std::uint16_t(std::lround(std::clamp(z, 0.0f, 1.0f) * 65535.0f));
    fillRows<std::uint16_t>(depth, rect, [value](std::uint16_t* p, std::size_t n) { std::fill_n(p, n, value); });
}

}  // namespace vexil::d3d::raster
