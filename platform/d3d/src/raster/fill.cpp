#include "fill.h"

#include <vexil/bitmap/pixel.h>

#include "convert.h"
#include "pixel_run.h"
#include "rect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace vexil::d3d::raster {

namespace {

// From this length on (bytes) the string store beats the vector loops: below it, its start-up
// costs more than it saves (the length glibc's memset switches at).
constexpr std::size_t stringFillBytes = 2048;

#if defined(__x86_64__)
// 32-byte stores where the processor has them: a clear that stays in the cache is bound by how
// fast stores retire.
__attribute__((target("avx"))) void fill32Avx(std::uint32_t* p, std::size_t n, std::uint32_t value)
{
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
    std::fill_n(p, n, value);
}

// Enhanced `rep stos`: whole lines written without reading them first.
void fill32String(std::uint32_t* p, std::size_t n, std::uint32_t value)
{
    asm volatile("rep stosl" : "+D"(p), "+c"(n) : "a"(value) : "memory");
}
#endif

void fill32Sse2(std::uint32_t* p, std::size_t n, std::uint32_t value)
{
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

// The pixels of a row outside which every one is `value` (whole blocks).
template <class Pixel>
PixelRun runDiffering(const Pixel* row, int count, Pixel value)
{
    return blockRun(count, [&](int at, int n) {
        return n == kRunBlock ? blockDiffers(row + at, value)
                              : std::any_of(row + at, row + at + n, [&](Pixel pixel) { return pixel != value; });
    });
}

// Fills the part of `rect` on the buffer, writing and reporting to it only the pixels that change:
// a clear over the last frame's clear changes just where that frame drew, and a present then
// looks at nothing else. A clear of the whole buffer learns from what the last one left
// (PixelBuffer::background) where to look: with the same value only the part drawn since can
// change, so only that part is looked at; with another value every pixel outside that part
// changes, so the whole buffer is written without looking.
template <class Pixel, class Fill>
void fillChanging(PixelBuffer& buffer, const RECT& rect, Pixel value, Fill fill)
{
    const Rect whole = boundsOf(buffer);
    Rect area = Rect::of(rect).intersected(whole);
    if (area.empty())
        return;
    const bool wholeClear = area == whole;
    if (wholeClear && buffer.background()) {
        if (buffer.background()->value != value) {
            // One run: the padding at the row ends may take the colour too.
            fill(reinterpret_cast<Pixel*>(buffer.bits()), buffer.byteSize() / sizeof(Pixel));
            buffer.markAllWritten();
            buffer.markCleared(value);
            return;
        }
        area = Rect::of(buffer.background()->drawn);
    }
    const auto width = int(area.width());
    Rect changed{whole.right, whole.bottom, 0, 0};
    for (auto y = int(area.top); y < int(area.bottom); ++y) {
        Pixel* p = reinterpret_cast<Pixel*>(buffer.row(y)) + area.left;
        const PixelRun run = runDiffering<Pixel>(p, width, value);
        if (run.begin == run.end)
            continue;
        fill(p + run.begin, std::size_t(run.end - run.begin));
        changed.left = std::min(changed.left, area.left + run.begin);
        changed.right = std::max(changed.right, area.left + run.end);
        changed.top = std::min<std::int64_t>(changed.top, y);
        changed.bottom = y + 1;
    }
    if (!changed.empty())
        buffer.markWritten({LONG(changed.left), LONG(changed.top), LONG(changed.right), LONG(changed.bottom)});
    if (wholeClear)
        buffer.markCleared(value);
}

}  // namespace

bool canFillWith(FillStores stores)
{
    switch (stores) {
    case FillStores::best:
    case FillStores::sse2:
        return true;
    case FillStores::avx:
#if defined(__x86_64__)
    {
        // The same switch as the blend loops': the SSE2 paths, as on a processor without AVX.
        static const bool avx = __builtin_cpu_supports("avx") && !std::getenv("VEXIL_NO_AVX2");
        return avx;
    }
#else
        return false;
#endif
    case FillStores::string:
#if defined(__x86_64__)
    {
        // CPUID leaf 7, EBX bit 9: enhanced REP MOVSB/STOSB.
        static const bool enhanced = [] {
            unsigned a = 0, b = 0, c = 0, d = 0;
            return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 9)) != 0;
        }();
        return enhanced;
    }
#else
        return false;
#endif
    }
    return false;
}

void fill32(std::uint32_t* p, std::size_t n, std::uint32_t value, FillStores stores)
{
    if (stores == FillStores::best) {
        if (n * sizeof(std::uint32_t) >= stringFillBytes && canFillWith(FillStores::string))
            stores = FillStores::string;
        else
            stores = canFillWith(FillStores::avx) ? FillStores::avx : FillStores::sse2;
    }
    switch (stores) {
    case FillStores::best:
    case FillStores::sse2:
        fill32Sse2(p, n, value);
        return;
    case FillStores::avx:
#if defined(__x86_64__)
        fill32Avx(p, n, value);
        return;
#else
        break;
#endif
    case FillStores::string:
#if defined(__x86_64__)
        fill32String(p, n, value);
        return;
#else
        break;
#endif
    }
    fill32Sse2(p, n, value);
}

PixelRun runDifferingFrom(const std::uint32_t* row, int count, std::uint32_t value)
{
    return runDiffering(row, count, value);
}

void fillRect(PixelBuffer& target, RECT rect, D3DCOLOR color)
{
    if (target.format() == D3DFMT_R5G6B5) {
        const std::uint16_t value = packRgb565(color);
        fillChanging<std::uint16_t>(target, rect, value,
                                    [value](std::uint16_t* p, std::size_t n) { std::fill_n(p, n, value); });
        return;
    }
    const std::uint32_t value = target.format() == D3DFMT_X8R8G8B8 ? (color | bitmap::opaqueAlpha) : color;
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
