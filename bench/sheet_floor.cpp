#include "sheet_floor.h"

#include <vexil/bitmap/bmp_writer.h>
#include <vexil/bitmap/large_buffer.h>

#include <fcntl.h>
#include <unistd.h>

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

void sheetFloorWarm(benchmark::State& state)
{
    const std::string path = bigSheet().string();
    const auto size = std::filesystem::file_size(bigSheet());
    std::vector<std::uint8_t> bytes(size);
    std::vector<std::uint32_t> texels(std::size_t(sheetSide) * sheetSide);
    for (auto _ : state) {
        readWhole(path, bytes.data(), size);
        convertOnce(bytes.data(), texels.data());
    }
    setSheetPixels(state);
}

void sheetFloorCold(benchmark::State& state, FileCache cache)
{
    using bitmap::LargeBuffer;
    const std::string path = bigSheet().string();
    const auto size = std::filesystem::file_size(bigSheet());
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
        convertOnce(bytes.data(), reinterpret_cast<std::uint32_t*>(texels.data()));
    }
    setSheetPixels(state);
}

}  // namespace vexil::bench
