#include "sheet_floor.h"

#include "bands.h"
#include "peer_ratio_reporter.h"

#include <vexil/bitmap/bmp_writer.h>
#include <vexil/bitmap/large_buffer.h>

#include <immintrin.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vexil::bench {

namespace {

constexpr std::uint32_t rowBytes = sheetSide * 3;  // a multiple of 4: no padding
constexpr std::size_t headerBytes = vexil::bitmap::bmpHeaderSize;

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// The file's blue, green and red bytes at (x, y).
void bgrAt(int x, int y, int variant, std::uint8_t* bgr)
{
    const bool key = (x % 64) == (y % 64);
    bgr[0] = key ? 0xFF : std::uint8_t(x * 3 + y + variant * 0x80);
    bgr[1] = key ? 0x00 : std::uint8_t(x ^ y);
    bgr[2] = key ? 0xFF : std::uint8_t(y / 32);
}

void dropFromCache(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

class SheetFile {
public:
    explicit SheetFile(int variant)
        : path_(std::filesystem::temp_directory_path() /
                ("vexil_sheet_bench_" + std::to_string(::getpid()) + "_" + std::to_string(variant) + ".bmp"))
    {
        std::vector<std::uint8_t> header(headerBytes, 0);
        header[0] = 'B';
        header[1] = 'M';
        put32(header, 2, std::uint32_t(headerBytes) + rowBytes * sheetSide);
        put32(header, 10, std::uint32_t(headerBytes));
        put32(header, 14, 40);
        put32(header, 18, sheetSide);
        put32(header, 22, sheetSide);
        header[26] = 1;
        header[28] = 24;
        put32(header, 34, rowBytes * sheetSide);
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        // Bottom-up, as a BMP with a positive height stores its rows.
        std::vector<std::uint8_t> row(rowBytes);
        for (int y = sheetSide - 1; y >= 0; --y) {
            for (int x = 0; x < sheetSide; ++x)
                bgrAt(x, y, variant, &row[std::size_t(x) * 3]);
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
        }
        out.close();
        // Into the page cache as a read from the disk puts it there: a file just written in rows
        // is held in small pages, which read twice as slowly as the large ones read-ahead gives.
        dropFromCache(path_);
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<std::uint8_t> chunk(std::size_t{1} << 20);
        while (fd >= 0 && ::read(fd, chunk.data(), chunk.size()) > 0) {
        }
        ::close(fd);
    }
    ~SheetFile() { std::filesystem::remove(path_); }

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const SheetFile& sheetFile(int variant)
{
    static const SheetFile first(0);
    if (variant == 0)
        return first;
    static const SheetFile second(1);
    return second;
}

// One read() of the whole file into `bytes`.
void readWhole(const std::string& path, std::uint8_t* bytes, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    while (fd >= 0 && done < size) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    ::close(fd);
}

// One pass turning the file's BGR bytes into 32-bit texels.
void convertOnce(const std::uint8_t* bytes, std::uint32_t* texels)
{
    const std::uint8_t* p = bytes + headerBytes;
    for (std::size_t i = 0; i < std::size_t(sheetSide) * sheetSide; ++i, p += 3)
        texels[i] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    benchmark::DoNotOptimize(texels);
    benchmark::ClobberMemory();
}

// Texels [first, last) from their BGR bytes, four at a time: one 16-byte load holds four pixels
// and a shuffle spreads them over four lanes. The last pixels of the sheet go one at a time, so
// that no load reads past the file's bytes.
__attribute__((target("ssse3"))) void convertRange(const std::uint8_t* bgr, std::uint32_t* texels, std::size_t first,
                                                   std::size_t last)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    const std::size_t total = std::size_t(sheetSide) * sheetSide;
    std::size_t i = first;
    const std::size_t vectorEnd = std::min(last, total - 2);
    for (; i + 4 <= vectorEnd; i += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + i * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + i), _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
    }
    for (; i < last; ++i) {
        const std::uint8_t* p = bgr + i * 3;
        texels[i] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
}

// The vector pass in bands, each on a thread of its own, as many as our decoder takes for a
// picture of this size.
void convertInBands(const std::uint8_t* bytes, std::uint32_t* texels)
{
    // The size from which our decoder works in bands (it is well above).
    constexpr std::int64_t bandedPixels = std::int64_t{1} << 22;
    const std::int64_t pixels = std::int64_t{sheetSide} * sheetSide;
    const std::uint8_t* bgr = bytes + headerBytes;
    bitmap::detail::runInBands(pixels, bitmap::detail::bandCount(pixels, bandedPixels),
                               [&](std::int64_t first, std::int64_t last) {
                                   convertRange(bgr, texels, std::size_t(first), std::size_t(last));
                               });
    benchmark::DoNotOptimize(texels);
    benchmark::ClobberMemory();
}

// Whether the texels hold the sheet, in the file's order (bottom row first): a floor that
// computed something else would be no floor. Samples over the whole, the bands' edges among them,
// and the last pixels.
bool texelsHoldTheSheet(const std::uint32_t* texels)
{
    const std::size_t total = std::size_t(sheetSide) * sheetSide;
    const auto holds = [&](std::size_t i) {
        const int x = int(i % sheetSide), y = sheetSide - 1 - int(i / sheetSide);
        return texels[i] == bigSheetTexel(x, y);
    };
    for (std::size_t i = 0; i < total; i += 4093)
        if (!holds(i))
            return false;
    for (std::size_t i = total - 16; i < total; ++i)
        if (!holds(i))
            return false;
    return true;
}

void convert(FloorPass pass, const std::uint8_t* bytes, std::uint32_t* texels)
{
    switch (pass) {
    case FloorPass::scalar:
        convertOnce(bytes, texels);
        return;
    case FloorPass::vectorBands:
        convertInBands(bytes, texels);
        return;
    }
}

}  // namespace

const std::filesystem::path& bigSheet(int variant)
{
    return sheetFile(variant).path();
}

void dropBigSheetFromCache()
{
    dropFromCache(bigSheet());
}

std::uint32_t bigSheetTexel(int x, int y, int variant)
{
    std::uint8_t bgr[3];
    bgrAt(x, y, variant, bgr);
    return 0xFF000000u | std::uint32_t(bgr[2]) << 16 | std::uint32_t(bgr[1]) << 8 | bgr[0];
}

void setSheetPixels(benchmark::State& state)
{
    state.counters["Mpix/s"] = benchmark::Counter(double(sheetSide) * sheetSide * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void sheetFloorWarm(benchmark::State& state, FloorPass pass)
{
    const std::string path = bigSheet().string();
    const auto size = std::filesystem::file_size(bigSheet());
    std::vector<std::uint8_t> bytes(size);
    std::vector<std::uint32_t> texels(std::size_t(sheetSide) * sheetSide);
    for (auto _ : state) {
        readWhole(path, bytes.data(), size);
        convert(pass, bytes.data(), texels.data());
    }
    if (!texelsHoldTheSheet(texels.data()))
        state.SkipWithError("the floor's texels are not the sheet's");
    setSheetPixels(state);
}

void sheetFloorCold(benchmark::State& state, FileCache cache, FloorPass pass)
{
    using bitmap::LargeBuffer;
    const std::string path = bigSheet().string();
    const auto size = std::filesystem::file_size(bigSheet());
    bool checked = false;
    for (auto _ : state) {
        if (cache == FileCache::dropped) {
            state.PauseTiming();
            dropBigSheetFromCache();
            state.ResumeTiming();
        }
        const auto bytes = LargeBuffer::allocate(size, LargeBuffer::Contents::uninitialised);
        const auto texels =
            LargeBuffer::allocate(std::size_t(sheetSide) * sheetSide * 4, LargeBuffer::Contents::uninitialised);
        readWhole(path, bytes.data(), size);
        convert(pass, bytes.data(), reinterpret_cast<std::uint32_t*>(texels.data()));
        if (!checked) {
            state.PauseTiming();
            checked = true;
            const bool holds = texelsHoldTheSheet(reinterpret_cast<const std::uint32_t*>(texels.data()));
            state.ResumeTiming();
            if (!holds) {
                state.SkipWithError("the floor's texels are not the sheet's");
                break;
            }
        }
    }
    setSheetPixels(state);
}

void registerSheetFloors(const std::string& coldCase, FileCache cache, const std::string& warmCase)
{
    for (const auto& [side, pass] :
         {std::pair{"/floor", FloorPass::scalar}, std::pair{"/simd_floor", FloorPass::vectorBands}}) {
        repeatMore(benchmark::RegisterBenchmark((coldCase + side).c_str(), sheetFloorCold, cache, pass))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        repeatMore(benchmark::RegisterBenchmark((warmCase + side).c_str(), sheetFloorWarm, pass))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace vexil::bench
