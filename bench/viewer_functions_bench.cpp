// The costs of the viewer's panel functions against their floors: a frame zoomed 16 times on a
// full 1920 x 1080 panel (clear, the point-sampled tile, present) against one fill of the panel;
// reloading a 2048 x 2048 sheet into a texture against one read and one pass over its pixels; and
// writing a GIF of 64 tiles of 128 x 128, quantised, through the atomic writer.
//
// Goals: a zoomed frame within 5 % of a core at 60 frames a second (0.83 ms), a reload under
// 100 ms, the GIF under a second. The counter "core%@60" is the share of one core that a frame's
// time takes at 60 frames a second.

#include "peer_ratio_reporter.h"
#include "windowed_device.h"

#include "animation_frames.h"
#include "gif_encoder.h"

#include <vexil/bitmap/decode_control.h>
#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/direct3d_api.h>
#include <vexil/d3d/present_target.h>
#include <vexil/files/atomic_file.h>
#include <vexil/kit/texture_job.h>
#include <vexil/testing/headless_present_target.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using vexil::d3d::ComPtr;

constexpr int kPanelW = 1920, kPanelH = 1080, kZoom = 16;
constexpr int kSheet = 2048;

// The share of one core that the loop's time per iteration takes at 60 iterations a second.
void coreShare(benchmark::State& state, std::chrono::steady_clock::duration elapsed)
{
    if (state.iterations() > 0)
        state.counters["core%@60"] =
            std::chrono::duration<double>(elapsed).count() / double(state.iterations()) * 60.0 * 100.0;
}

// One frame as the viewer draws it zoomed 16 times: a 120 x 68 tile (with keyed texels) fills the
// panel. Two tiles in turn, so that every frame changes the whole panel.
void zoomedFrame(benchmark::State& state)
{
    vexil::testing::HeadlessPresentTarget window({kPanelW, kPanelH});
    ComPtr<IDirect3DDevice8> device = vexil::bench::windowedDevice(&window, kPanelW, kPanelH);
    ComPtr<ID3DXSprite> sprite;
    D3DXCreateSprite(device.get(), sprite.put());
    constexpr int tileW = kPanelW / kZoom, tileH = (kPanelH + kZoom - 1) / kZoom;
    ComPtr<IDirect3DTexture8> texture;
    device->CreateTexture(2 * tileW, tileH, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put());
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < tileH; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 2 * tileW; ++x)
            row[x] = (x + y) % 7 == 0 ? 0u
                                      : 0xFF000000u | std::uint32_t(x * 2) << 16 | std::uint32_t(y * 3) << 8 | 0x40u;
    }
    texture->UnlockRect(0);
    const D3DXVECTOR2 scaling{float(kZoom), float(kZoom)}, centre{0, 0}, position{0, 0};
    int turn = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        turn ^= 1;
        const RECT source{LONG(turn * tileW), 0, LONG(turn * tileW + tileW), LONG(tileH)};
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        sprite->Begin();
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        sprite->Draw(texture.get(), &source, &scaling, &centre, 0.0f, &position, 0xFFFFFFFFu);
        sprite->End();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    coreShare(state, std::chrono::steady_clock::now() - began);
}

// The floor: one fill of every pixel of the panel.
void panelFill(benchmark::State& state)
{
    std::vector<std::uint32_t> panel(std::size_t(kPanelW) * kPanelH);
    std::uint32_t value = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::fill(panel.begin(), panel.end(), value ^= 0x00FFFFFFu);
        benchmark::DoNotOptimize(panel.data());
        benchmark::ClobberMemory();
    }
    coreShare(state, std::chrono::steady_clock::now() - began);
}

// A 2048 x 2048 24-bit bottom-up sheet in a file of its own.
const std::filesystem::path& sheetFile()
{
    static const std::filesystem::path file = [] {
        const auto path = std::filesystem::temp_directory_path() / "vexil_bench_reload_2048.bmp";
        const std::uint32_t stride = kSheet * 3, pixelBytes = stride * kSheet;
        std::vector<std::uint8_t> bytes(54 + pixelBytes, 0);
        const auto put = [&bytes](std::size_t at, std::uint32_t value, int size) {
            for (int i = 0; i < size; ++i)
                bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
        };
        bytes[0] = 'B';
        bytes[1] = 'M';
        put(2, 54 + pixelBytes, 4);
        put(10, 54, 4);
        put(14, 40, 4);
        put(18, kSheet, 4);
        put(22, kSheet, 4);
        put(26, 1, 2);
        put(28, 24, 2);
        put(34, pixelBytes, 4);
        for (std::uint32_t i = 0; i < pixelBytes; ++i)
            bytes[54 + i] = std::uint8_t(i * 31 + i / stride * 17);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }();
    return file;
}

// A reload as the viewer does it: the file read and decoded into a texture with the colour key.
void reload(benchmark::State& state)
{
    vexil::testing::HeadlessPresentTarget window({64, 64});
    ComPtr<IDirect3DDevice8> device = vexil::bench::windowedDevice(&window, 64, 64);
    vexil::kit::TextureJob job;
    job.fileName = sheetFile().string();
    job.device = device;
    job.direct3d = &vexil::d3d::softwareDirect3D();
    job.colorKey = 0xFFFF00FFu;
    for (auto _ : state) {
        vexil::bitmap::DecodeControl control;
        vexil::kit::TextureJobResult result = vexil::kit::runTextureJob(job, control);
        if (!result.error.empty() || !result.texture) {
            state.SkipWithError(result.error.c_str());
            break;
        }
    }
}

// The floor: one read of the file and one pass turning its rows into 32-bit pixels.
void readAndOnePass(benchmark::State& state)
{
    std::vector<std::uint32_t> pixels(std::size_t(kSheet) * kSheet);
    for (auto _ : state) {
        std::string bytes;
        if (!vexil::files::readWholeFile(sheetFile(), bytes).ok) {
            state.SkipWithError("cannot read the sheet");
            break;
        }
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 54;
        const std::size_t stride = std::size_t(kSheet) * 3;
        for (int y = 0; y < kSheet; ++y) {
            const std::uint8_t* row = data + std::size_t(kSheet - 1 - y) * stride;
            std::uint32_t* out = pixels.data() + std::size_t(y) * kSheet;
            for (int x = 0; x < kSheet; ++x)
                out[x] = 0xFF000000u | std::uint32_t(row[3 * x + 2]) << 16 | std::uint32_t(row[3 * x + 1]) << 8 |
                         row[3 * x];
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

// 64 tiles of 128 x 128 with far more than 256 colours between them, so that the palette is
// quantised, written through the atomic writer.
void gifExport(benchmark::State& state)
{
    vexil::viewer::AnimationFrames animation;
    animation.width = animation.height = 128;
    animation.rate = 20;
    for (int f = 0; f < 64; ++f) {
        std::vector<std::uint32_t> frame(128 * 128);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const int dx = x - 64, dy = y - 64;
                frame[std::size_t(y * 128 + x)] = dx * dx + dy * dy > (40 + f % 16) * (40 + f % 16)
                                                      ? 0u
                                                      : 0xFF000000u | std::uint32_t((x * 2 + f) & 0xFF) << 16 |
                                                            std::uint32_t(y * 2) << 8 | std::uint32_t(f * 4);
            }
        animation.frames.push_back(std::move(frame));
    }
    const auto file = std::filesystem::temp_directory_path() / "vexil_bench_export.gif";
    for (auto _ : state) {
        const vexil::viewer::EncodedAnimation encoded = vexil::viewer::encodeGif(animation, {});
        if (!encoded.error.empty()) {
            state.SkipWithError(encoded.error.c_str());
            break;
        }
        if (const auto written = vexil::files::writeFileAtomically(file, encoded.bytes); !written.ok) {
            state.SkipWithError(written.error.text().c_str());
            break;
        }
    }
    std::filesystem::remove(file);
}

BENCHMARK(zoomedFrame)->Name("zoom16_frame_1920x1080/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(panelFill)->Name("zoom16_frame_1920x1080/floor")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(reload)->Name("reload_2048/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readAndOnePass)->Name("reload_2048/floor")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gifExport)->Name("gif_64_tiles_128/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!vexil::bench::initialize(argc, argv))
        return 1;
    vexil::bench::setTimeGoal("zoom16_frame_1920x1080", 0.05 / 60.0);
    vexil::bench::setTimeGoal("reload_2048", 0.1);
    vexil::bench::setTimeGoal("gif_64_tiles_128", 1.0);
    const int result = vexil::bench::runAll();
    std::filesystem::remove(sheetFile());
    return result;
}
