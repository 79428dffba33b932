// Loading a big sprite sheet the way the viewer does: an 8192 x 8192 24-bit BMP file read into a
// picture (TPicture::LoadFromFile) and built into a texture (the image list's call of
// D3DXCreateTextureFromFileInMemoryEx), against the floor of the same run: reading the file
// with one read() and one pass over its pixels into 32-bit texels. The colour-key toggle
// rebuilds the texture from the picture already held, as the viewer does when the user ticks
// "Transparent".
//
// Cold: what a user waits for when opening a sheet, the file not in the page cache and every
// buffer new to the process (each load is timed alone, the file dropped from the cache before
// it). Warm: the file cached, loaded again and again, the floor reusing its buffers.
//
// Goals: a load within 3x of its floor, cold and warm (the ratio table prints floor / ours, so
// at least 0.33), a toggle under 150 ms.

#include "peer_ratio_reporter.h"
#include "windowed_device.h"

#include <vexil/bitmap/large_buffer.h>
#include <vexil/bitmap/tpicture.h>
#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/present_target.h>
#include <vexil/d3d/unknown.h>
#include <vexil/testing/headless_present_target.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int side = 8192;
constexpr std::uint32_t rowBytes = side * 3;  // a multiple of 4: no padding

void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// The sheet file, written once per run into the temporary folder and removed at exit.
class SheetFile {
public:
    SheetFile()
        : path_(std::filesystem::temp_directory_path() / ("vexil_sheet_bench_" + std::to_string(::getpid()) + ".bmp"))
    {
        std::vector<std::uint8_t> header(54, 0);
        header[0] = 'B';
        header[1] = 'M';
        put32(header, 2, 54 + rowBytes * side);
        put32(header, 10, 54);
        put32(header, 14, 40);
        put32(header, 18, side);
        put32(header, 22, side);
        header[26] = 1;
        header[28] = 24;
        put32(header, 34, rowBytes * side);
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        // Tiles of varied colours, with some texels of the key colour (magenta) in each.
        std::vector<std::uint8_t> row(rowBytes);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const bool key = (x % 64) == (y % 64);
                row[std::size_t(x) * 3 + 0] = key ? 0xFF : std::uint8_t(x * 3 + y);
                row[std::size_t(x) * 3 + 1] = key ? 0x00 : std::uint8_t(x ^ y);
                row[std::size_t(x) * 3 + 2] = key ? 0xFF : std::uint8_t(y / 32);
            }
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
        }
    }
    ~SheetFile() { std::filesystem::remove(path_); }

    const std::filesystem::path& path() const { return path_; }

    // Drops the file's pages from the page cache, so that the next read comes from the disk.
    void dropFromCache() const
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }

private:
    std::filesystem::path path_;
};

const SheetFile& sheet()
{
    static const SheetFile file;
    return file;
}

// A windowed device on a headless window, as the viewer's screen makes one.
struct Device {
    vexil::testing::HeadlessPresentTarget window{{640, 480}};
    vexil::d3d::ComPtr<IDirect3DDevice8> device;

    Device() { device = vexil::bench::windowedDevice(&window, 640, 480); }
};

// The image list's call, with the values it passes.
HRESULT buildTexture(IDirect3DDevice8* device, const vexil::bitmap::TPicture& picture, D3DCOLOR key,
                     vexil::d3d::ComPtr<IDirect3DTexture8>& texture)
{
    texture.reset();
    const auto file = picture.FileImage();
    return D3DXCreateTextureFromFileInMemoryEx(device, file.data(), UINT(file.size()), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                               D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, key, nullptr,
                                               nullptr, texture.put());
}

void setPixels(benchmark::State& state)
{
    state.counters["Mpix/s"] =
        benchmark::Counter(double(side) * side * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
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
    const std::uint8_t* p = bytes + 54;
    for (std::size_t i = 0; i < std::size_t(side) * side; ++i, p += 3)
        texels[i] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    benchmark::DoNotOptimize(texels);
    benchmark::ClobberMemory();
}

// The floor: one read() of the whole file and one pass turning its BGR bytes into 32-bit texels.
void floorWarm(benchmark::State& state)
{
    const std::string path = sheet().path().string();
    const auto size = std::filesystem::file_size(sheet().path());
    std::vector<std::uint8_t> bytes(size);
    std::vector<std::uint32_t> texels(std::size_t(side) * side);
    for (auto _ : state) {
        readWhole(path, bytes.data(), size);
        convertOnce(bytes.data(), texels.data());
    }
    setPixels(state);
}

// The same into buffers new to the process, from a file read from the disk. New memory is taken
// in huge pages, as ours takes it: with 4 KiB pages, faulting it in costs more than the rest.
void floorCold(benchmark::State& state)
{
    using vexil::bitmap::LargeBuffer;
    const std::string path = sheet().path().string();
    const auto size = std::filesystem::file_size(sheet().path());
    for (auto _ : state) {
        state.PauseTiming();
        sheet().dropFromCache();
        state.ResumeTiming();
        const auto bytes = LargeBuffer::allocate(size, LargeBuffer::Contents::uninitialised);
        const auto texels = LargeBuffer::allocate(std::size_t(side) * side * 4, LargeBuffer::Contents::uninitialised);
        readWhole(path, bytes.data(), size);
        convertOnce(bytes.data(), reinterpret_cast<std::uint32_t*>(texels.data()));
    }
    setPixels(state);
}

// Ours: a picture loaded and built into a texture, both let go before the next load.
bool loadOnce(benchmark::State& state, IDirect3DDevice8* device)
{
    vexil::d3d::ComPtr<IDirect3DTexture8> texture;
    vexil::bitmap::TPicture picture;
    picture.LoadFromFile(sheet().path().string());
    if (FAILED(buildTexture(device, picture, 0, texture))) {
        state.SkipWithError("the sheet did not become a texture");
        return false;
    }
    return true;
}

void loadWarm(benchmark::State& state)
{
    Device device;
    for (auto _ : state)
        if (!loadOnce(state, device.device.get()))
            break;
    setPixels(state);
}

void loadCold(benchmark::State& state)
{
    Device device;
    for (auto _ : state) {
        state.PauseTiming();
        sheet().dropFromCache();
        state.ResumeTiming();
        if (!loadOnce(state, device.device.get()))
            break;
    }
    setPixels(state);
}

void toggleColorKey(benchmark::State& state)
{
    Device device;
    vexil::bitmap::TPicture picture;
    picture.LoadFromFile(sheet().path().string());
    vexil::d3d::ComPtr<IDirect3DTexture8> texture;
    buildTexture(device.device.get(), picture, 0, texture);
    bool keyed = false;
    for (auto _ : state) {
        keyed = !keyed;
        if (FAILED(buildTexture(device.device.get(), picture, keyed ? 0xFFFF00FFu : 0, texture))) {
            state.SkipWithError("the rebuild failed");
            break;
        }
    }
    setPixels(state);
}

}  // namespace

BENCHMARK(floorCold)->Name("sheet_load_8192_cold/floor")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadCold)->Name("sheet_load_8192_cold/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(floorWarm)->Name("sheet_load_8192_warm/floor")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadWarm)->Name("sheet_load_8192_warm/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(toggleColorKey)->Name("colour_key_toggle_8192/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
const bool goalsSet = (vexil::bench::setGoal("sheet_load_8192_cold", 1.0 / 3),
                       vexil::bench::setGoal("sheet_load_8192_warm", 1.0 / 3),
                       vexil::bench::setTimeGoal("colour_key_toggle_8192", 0.150), true);
}  // namespace
