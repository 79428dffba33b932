// The whole frame as the viewer makes one: clear, one 256 x 256 tile drawn as a sprite, present
// into a widget, and the widget painted (offscreen), at 640 x 480 and 1920 x 1080. With one tile
// changing, the tile shows the two pictures of an animation in turn over the same background;
// with every pixel changing, the clear colour changes every frame too. Beside it, the floor: one
// memcpy of the frame; and beside a warm frame with every pixel changing, the floor of any way of
// showing a new picture in a widget: one pass converting it into opaque pixels and one memcpy of
// those into the widget's backing store.
//
// Warm: frame after frame on the same window. Cold: the first frame of a new window and device,
// what a user waits for when a sheet is shown; its floor is one memcpy into memory new to the
// process.
//
// Goals, against one memcpy of the frame: a frame with one tile changing within 4x (ratio at
// least 0.25), one with every pixel changing within 8x (0.125), warm and cold alike. A warm
// 1920 x 1080 frame with every pixel changing within 2x of the conversion and the memcpy (0.5).

#include "peer_ratio_reporter.h"
#include "windowed_device.h"

#include <vexil/bitmap/large_buffer.h>
#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/widget_present_target.h>

#include <QApplication>
#include <QPaintEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vexil::d3d::ComPtr;

constexpr int kTile = 256;
constexpr std::uint32_t kClearColors[2] = {0xFF102030u, 0xFF203040u};

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{256, 256}, {640, 480}, {1920, 1080}};

enum class Change { oneTile, everyPixel };

// Counts the paints, so that a frame that was never painted is seen.
class CountingWidget : public vexil::d3d::WidgetPresentTarget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        WidgetPresentTarget::paintEvent(event);
    }
};

// Two 256 x 256 pictures side by side, opaque inside a transparent border, as a keyed sheet is.
std::vector<std::uint32_t> sheetTexels()
{
    std::vector<std::uint32_t> texels(std::size_t(2) * kTile * kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < 2 * kTile; ++x) {
            const int tx = x % kTile;
            const bool border = tx < 8 || tx >= kTile - 8 || y < 8 || y >= kTile - 8;
            texels[std::size_t(y) * 2 * kTile + std::size_t(x)] =
                border ? 0u : 0xFF000000u | std::uint32_t(tx) << 16 | std::uint32_t(y) << 8 | (x < kTile ? 0x40 : 0xC0);
        }
    return texels;
}

class FrameScene {
public:
    explicit FrameScene(Size size)
    {
        widget_.resize(size.width, size.height);
        widget_.show();
        QCoreApplication::processEvents();
        device_ = vexil::bench::windowedDevice(&widget_, size.width, size.height);
        D3DXCreateSprite(device_.get(), sprite_.put());
        device_->CreateTexture(2 * kTile, kTile, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture_.put());
        D3DLOCKED_RECT locked{};
        texture_->LockRect(0, &locked, nullptr, 0);
        const auto texels = sheetTexels();
        for (int y = 0; y < kTile; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                        texels.data() + std::size_t(y) * 2 * kTile, 2 * kTile * 4);
        texture_->UnlockRect(0);
        position_ = {float(size.width - kTile) / 2, float(size.height - kTile) / 2};
    }

    bool ready() const { return sprite_ && texture_; }

    // One frame; false when the widget was not painted.
    bool frame(Change change)
    {
        turn_ ^= 1;
        const int paints = widget_.paints;
        device_->BeginScene();
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kClearColors[change == Change::everyPixel ? turn_ : 0], 1.0f, 0);
        const RECT tile{turn_ * kTile, 0, (turn_ + 1) * kTile, kTile};
        sprite_->Begin();
        sprite_->Draw(texture_.get(), &tile, nullptr, nullptr, 0.0f, &position_, 0xFFFFFFFFu);
        sprite_->End();
        device_->EndScene();
        device_->Present(nullptr, nullptr, nullptr, nullptr);
        QCoreApplication::sendPostedEvents();
        return widget_.paints > paints;
    }

private:
    CountingWidget widget_;
    ComPtr<IDirect3DDevice8> device_;
    ComPtr<ID3DXSprite> sprite_;
    ComPtr<IDirect3DTexture8> texture_;
    D3DXVECTOR2 position_{};
    int turn_ = 0;
};

void setFrameSize(benchmark::State& state, Size size)
{
    state.counters["width"] = size.width;
    state.counters["height"] = size.height;
}

void oursWarm(benchmark::State& state, Size size, Change change)
{
    FrameScene scene(size);
    if (!scene.ready()) {
        state.SkipWithError("no device");
        return;
    }
    // The first frames of a new window are the cold case's; even a short run measures warm ones.
    for (int i = 0; i < 4; ++i)
        scene.frame(change);
    for (auto _ : state)
        if (!scene.frame(change)) {
            state.SkipWithError("the widget was not painted");
            break;
        }
    setFrameSize(state, size);
}

void oursCold(benchmark::State& state, Size size, Change change)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<FrameScene>(size);
        state.ResumeTiming();
        const bool painted = scene->frame(change);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
        if (!painted) {
            state.SkipWithError("the widget was not painted");
            break;
        }
    }
    setFrameSize(state, size);
}

void memcpyWarm(benchmark::State& state, Size size)
{
    const std::size_t pixels = std::size_t(size.width) * std::size_t(size.height);
    const std::vector<std::uint32_t> from(pixels, kClearColors[0]);
    std::vector<std::uint32_t> to(pixels);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), pixels * 4);
        benchmark::ClobberMemory();
    }
    setFrameSize(state, size);
}

// Memory new to the process, as a new frame gets it (the same large-block memory): a block from
// the heap below 4 MiB, where a freed block comes straight back, its pages touched; above, a new
// mapping in huge pages where the system offers them. A heap block of that size would come back
// warm too, and was no floor for a first frame.
void memcpyCold(benchmark::State& state, Size size)
{
    const std::size_t pixels = std::size_t(size.width) * std::size_t(size.height);
    const std::vector<std::uint32_t> from(pixels, kClearColors[0]);
    for (auto _ : state) {
        vexil::bitmap::LargeBuffer to =
            vexil::bitmap::LargeBuffer::allocate(pixels * 4, vexil::bitmap::LargeBuffer::Contents::uninitialised);
        if (!to) {
            state.SkipWithError("no memory for the frame");
            break;
        }
        std::memcpy(to.data(), from.data(), pixels * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        state.PauseTiming();
        to = {};
        state.ResumeTiming();
    }
    setFrameSize(state, size);
}

// Sets the alpha byte of every pixel, as the present converts an X8R8G8B8 back buffer; in the
// widest vector instructions the processor has, so that the floor is the least this costs.
__attribute__((target_clones("avx2", "default"))) void setAlpha(const std::uint32_t* from, std::uint32_t* to,
                                                                std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        to[i] = from[i] | 0xFF000000u;
}

// One conversion pass, then one memcpy of the converted frame, as a paint into the widget's
// backing store makes it.
void convertAndCopyWarm(benchmark::State& state, Size size)
{
    const std::size_t pixels = std::size_t(size.width) * std::size_t(size.height);
    const std::vector<std::uint32_t> backBuffer(pixels, kClearColors[0] & 0x00FFFFFFu);
    std::vector<std::uint32_t> frame(pixels), backingStore(pixels);
    for (auto _ : state) {
        setAlpha(backBuffer.data(), frame.data(), pixels);
        std::memcpy(backingStore.data(), frame.data(), pixels * 4);
        benchmark::DoNotOptimize(backingStore.data());
        benchmark::ClobberMemory();
    }
    setFrameSize(state, size);
}

// The least a frame costs on its way through the buffers it passes: the tile copied into the back
// buffer (the two tiles of the texture in turn), the back buffer converted into the frame a
// window shows, and that copied into the widget's backing store. No clear, no blend, no compare:
// only the passes, over memory as much as ours touches.
void pipelineFloorWarm(benchmark::State& state, Size size)
{
    const std::size_t pixels = std::size_t(size.width) * std::size_t(size.height);
    const std::vector<std::uint32_t> texels = sheetTexels();
    std::vector<std::uint32_t> backBuffer(pixels, kClearColors[0]), frame(pixels), backingStore(pixels);
    const int tileWidth = std::min(size.width, kTile), tileHeight = std::min(size.height, kTile);
    const int left = (size.width - tileWidth) / 2, top = (size.height - tileHeight) / 2;
    int turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        for (int y = 0; y < tileHeight; ++y)
            std::memcpy(backBuffer.data() + std::size_t(top + y) * std::size_t(size.width) + std::size_t(left),
                        texels.data() + std::size_t(y) * 2 * kTile + std::size_t(turn * kTile),
                        std::size_t(tileWidth) * 4);
        setAlpha(backBuffer.data(), frame.data(), pixels);
        std::memcpy(backingStore.data(), frame.data(), pixels * 4);
        benchmark::DoNotOptimize(backingStore.data());
        benchmark::ClobberMemory();
    }
    setFrameSize(state, size);
}

void registerAll()
{
    for (const Size size : kSizes) {
        const std::string area = std::to_string(size.width) + "x" + std::to_string(size.height);
        for (const auto& [changeName, change] :
             {std::pair{"one_tile", Change::oneTile}, std::pair{"every_pixel", Change::everyPixel}}) {
            const std::string warm = "frame_" + area + "_" + changeName + "_warm";
            benchmark::RegisterBenchmark((warm + "/ours").c_str(), oursWarm, size, change)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((warm + "/memcpy").c_str(), memcpyWarm, size)->Unit(benchmark::kMicrosecond);
            // A new window and device for every frame: a short measuring time keeps the run short.
            const std::string cold = "frame_" + area + "_" + changeName + "_cold";
            // A cold frame spreads widely from run to run: more repetitions.
            vexil::bench::repeatMore(benchmark::RegisterBenchmark((cold + "/ours").c_str(), oursCold, size, change))
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.05)
                ->MinWarmUpTime(0.01);
            vexil::bench::repeatMore(benchmark::RegisterBenchmark((cold + "/memcpy").c_str(), memcpyCold, size))
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.05)
                ->MinWarmUpTime(0.01);
            // A frame as small as its tile is held to a time; beside it, what its passes alone cost.
            if (size.width == kTile) {
                vexil::bench::setTimeGoal(warm, 5e-6);
                benchmark::RegisterBenchmark((warm + "/pipeline_floor").c_str(), pipelineFloorWarm, size)
                    ->Unit(benchmark::kMicrosecond);
            } else {
                for (const std::string& caseName : {warm, cold})
                    vexil::bench::setGoal(caseName, change == Change::oneTile ? 0.25 : 0.125, "memcpy");
            }
            if (change == Change::everyPixel) {
                benchmark::RegisterBenchmark((warm + "/convert_and_memcpy").c_str(), convertAndCopyWarm, size)
                    ->Unit(benchmark::kMicrosecond);
                if (size.width == 1920)
                    vexil::bench::setGoal(warm, 0.5, "convert_and_memcpy");
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    registerAll();
    if (!vexil::bench::initialize(argc, argv))
        return 1;
    return vexil::bench::runAll();
}
