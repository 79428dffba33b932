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
// at least 0.33), against the plain floor and the stronger one (sheet_floor.h), a toggle under
// 150 ms.

#include "peer_ratio_reporter.h"
#include "sheet_floor.h"
#include "windowed_device.h"

#include <vexil/bitmap/tpicture.h>
#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/present_target.h>
#include <vexil/d3d/unknown.h>
#include <vexil/testing/headless_present_target.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using vexil::bench::bigSheet;
using vexil::bench::FileCache;
using vexil::bench::setSheetPixels;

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

// Ours: a picture loaded and built into a texture, both let go before the next load.
bool loadOnce(benchmark::State& state, IDirect3DDevice8* device)
{
    vexil::d3d::ComPtr<IDirect3DTexture8> texture;
    vexil::bitmap::TPicture picture;
    picture.LoadFromFile(bigSheet().string());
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
    setSheetPixels(state);
}

void loadCold(benchmark::State& state)
{
    Device device;
    for (auto _ : state) {
        state.PauseTiming();
        vexil::bench::dropBigSheetFromCache();
        state.ResumeTiming();
        if (!loadOnce(state, device.device.get()))
            break;
    }
    setSheetPixels(state);
}

void toggleColorKey(benchmark::State& state)
{
    Device device;
    vexil::bitmap::TPicture picture;
    picture.LoadFromFile(bigSheet().string());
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
    setSheetPixels(state);
}

}  // namespace

namespace {

using vexil::bench::repeatMore;

void registerAll()
{
    // Cold loads spread widely from run to run: more repetitions, for every side.
    vexil::bench::registerSheetFloors("sheet_load_8192_cold", FileCache::dropped, "sheet_load_8192_warm");
    repeatMore(benchmark::RegisterBenchmark("sheet_load_8192_cold/ours", loadCold))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    repeatMore(benchmark::RegisterBenchmark("sheet_load_8192_warm/ours", loadWarm))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("colour_key_toggle_8192/ours", toggleColorKey)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Against both floors alike.
    vexil::bench::setGoal("sheet_load_8192_cold", 1.0 / 3);
    vexil::bench::setGoal("sheet_load_8192_warm", 1.0 / 3);
    vexil::bench::setTimeGoal("colour_key_toggle_8192", 0.150);
}

const bool registered = (registerAll(), true);

}  // namespace
