// Loading a big sprite sheet the way the viewer does: an 8192 x 8192 24-bit BMP file read into a
// picture (TPicture::LoadFromFile) and built into a texture (the image list's call of
// D3DXCreateTextureFromFileInMemoryEx), against the floor of the same run: reading the file
// with one read() and one pass over its pixels into 32-bit texels. The colour-key toggle
// rebuilds the texture from the picture already held, as the viewer does when the user ticks
// "Transparent".
//
// Goals: a load within 3x of the floor (the ratio table prints floor / ours, so at least 0.33),
// a toggle under 150 ms.

#include "device_entry.h"
#include "peer_ratio_reporter.h"

#include <vexil/app/picture.h>
#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/present_target.h>
#include <vexil/d3d/unknown.h>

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
    vexil::d3d::HeadlessPresentTarget window{{640, 480}};
    vexil::d3d::ComPtr<IDirect3DDevice8> device;

    Device()
    {
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferWidth = 640;
        parameters.BackBufferHeight = 480;
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.Windowed = TRUE;
        parameters.hDeviceWindow = &window;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        vexil::d3d::createSoftwareDevice(nullptr, 0, D3DDEVTYPE_HAL, &window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                         &parameters, device.put());
    }
};

// The image list's call, with the values it passes.
HRESULT buildTexture(IDirect3DDevice8* device, const vexil::app::TPicture& picture, D3DCOLOR key,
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

// The floor: one read() of the whole file and one pass turning its BGR bytes into 32-bit texels.
void floorReadAndOnePass(benchmark::State& state)
{
    const std::string path = sheet().path().string();
    const auto size = std::filesystem::file_size(sheet().path());
    std::vector<std::uint8_t> bytes(size);
    std::vector<std::uint32_t> texels(std::size_t(side) * side);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got = ::read(fd, bytes.data() + done, size - done);
            if (got <= 0)
                break;
            done += std::size_t(got);
        }
        ::close(fd);
        const std::uint8_t* p = bytes.data() + 54;
        std::uint32_t* t = texels.data();
        for (std::size_t i = 0; i < texels.size(); ++i, p += 3)
            t[i] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        benchmark::DoNotOptimize(texels.data());
        benchmark::ClobberMemory();
    }
    setPixels(state);
}

void loadSheet(benchmark::State& state)
{
    Device device;
    vexil::d3d::ComPtr<IDirect3DTexture8> texture;
    for (auto _ : state) {
        vexil::app::TPicture picture;
        picture.LoadFromFile(sheet().path().string());
        if (FAILED(buildTexture(device.device.get(), picture, 0, texture))) {
            state.SkipWithError("the sheet did not become a texture");
            break;
        }
        texture.reset();
    }
    setPixels(state);
}

void toggleColourKey(benchmark::State& state)
{
    Device device;
    vexil::app::TPicture picture;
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

BENCHMARK(floorReadAndOnePass)->Name("sheet_load_8192/floor")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(loadSheet)->Name("sheet_load_8192/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(toggleColourKey)->Name("colour_key_toggle_8192/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
