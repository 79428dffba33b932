// VexilAnimationViewer's frame pacing on the real idle loop (offscreen), and the cost of one frame.
//
// FramePacing/<rate>: the window plays a sheet for a few seconds with TargetFPS = MinFPS = MaxFPS
// = rate and records when each tick arrives. Reported: the achieved rate, its error against the
// target, and the mean and 99th-percentile deviation of the frame period from 1 / rate.
// IdlePassGaps: the gaps between idle passes of the bare loop.
// DrawImage: one frame at 640 x 480 with one 256 x 256 tile (clear, sprite draw, present).

#include "Form1.h"
#include "ui_Form1.h"

#include <vexil/app/application.h>
#include <vexil/app/scripted_dialogs.h>

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Answers every open dialog with the sheet; the colour dialog is never asked.
class OneSheetDialog : public vexil::app::OpenFileDialog {
public:
    explicit OneSheetDialog(std::string path) : path_(std::move(path)) {}
    std::optional<std::string> execute(const vexil::app::OpenFileRequest&) override { return path_; }

private:
    std::string path_;
};

// A 512 x 256 sheet of two 256 x 256 tiles, 32-bit, with a magenta border to key out.
std::string writeSheet()
{
    const int width = 512, height = 256;
    const auto path = std::filesystem::temp_directory_path() / ("vexil_bench_sheet_" + std::to_string(::getpid()) + ".bmp");
    std::vector<std::uint8_t> file;
    auto put16 = [&](std::uint32_t v) { file.push_back(v & 0xFF); file.push_back((v >> 8) & 0xFF); };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    const std::uint32_t pixels = width * height * 4;
    file.push_back('B');
    file.push_back('M');
    for (std::uint32_t v : {54 + pixels, 0u, 54u, 40u, std::uint32_t(width), std::uint32_t(height)})
        put32(v);
    put16(1);
    put16(32);
    for (std::uint32_t v : {0u, pixels, 2835u, 2835u, 0u, 0u})
        put32(v);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const int tx = x % 256;
            const bool border = tx < 8 || tx >= 248 || y < 8 || y >= 248;
            const std::uint32_t c = border ? 0xFF00FF : std::uint32_t((tx << 16) | (y << 8) | (x < 256 ? 0x40 : 0xC0));
            file.push_back(c & 0xFF);
            file.push_back((c >> 8) & 0xFF);
            file.push_back((c >> 16) & 0xFF);
            file.push_back(0);
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path.string();
}

// The viewer window on the benchmark sheet, with a 640 x 480 render area, 256-pixel tiles, two
// frames looping.
std::unique_ptr<vexil::viewer::TForm1> makeViewer(const std::string& sheet)
{
    // The window keeps the dialogs it is given for its lifetime; every window here loads the same sheet.
    static OneSheetDialog openDialog(sheet);
    static vexil::app::ScriptedColorDialog colorDialog;
    auto form = std::make_unique<vexil::viewer::TForm1>(vexil::viewer::ViewerServices{openDialog, colorDialog});
    form->resize(640, 480 + 88);
    form->show();
    Ui::TForm1& ui = form->ui();
    ui.SpinEdit1->setValue(256);
    ui.SpinEdit2->setValue(256);
    ui.SpinEdit3->setValue(2);
    ui.CheckBox2->setChecked(true);
    return form;
}

const std::string& sheetPath()
{
    static const std::string path = writeSheet();
    return path;
}

void FramePacing(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const double seconds = 3.0;
    auto form = makeViewer(sheetPath());
    auto& timer = form->VexilTimer();
    std::vector<Clock::time_point> ticks;
    ticks.reserve(std::size_t(rate * seconds * 2 + 16));
    timer.SetOnTimer([&](QObject* sender) {
        ticks.push_back(Clock::now());
        form->VexilTimerTimer(sender);
    });

    for (auto _ : state) {
        ticks.clear();
        form->ui().SpinEdit4->setValue(rate);  // sets the three rates and restarts the timer
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
    }
    timer.SetEnabled(false);

    if (ticks.size() < 3) {
        state.SkipWithError("too few ticks");
        return;
    }
    const double target = 1e9 / rate;
    std::vector<double> deviations;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        deviations.push_back(std::abs(double((ticks[i] - ticks[i - 1]).count()) - target));
    const double span = double((ticks.back() - ticks.front()).count());
    const double achieved = double(ticks.size() - 1) * 1e9 / span;
    // Ticks held up by more than a millisecond: on a busy machine, time slices lost to other
    // processes (run at a higher priority, or with the other core idle, they disappear).
    const auto late = std::count_if(deviations.begin(), deviations.end(), [](double d) { return d > 1e6; });
    std::sort(deviations.begin(), deviations.end());
    const double mean = std::accumulate(deviations.begin(), deviations.end(), 0.0) / double(deviations.size());
    const double p99 = deviations[std::min(deviations.size() - 1, std::size_t(double(deviations.size()) * 0.99))];
    state.counters["target_fps"] = rate;
    state.counters["achieved_fps"] = achieved;
    state.counters["rate_error_pct"] = (achieved - rate) / rate * 100.0;
    state.counters["mean_dev_us"] = mean / 1000.0;
    state.counters["p99_dev_us"] = p99 / 1000.0;
    state.counters["frames"] = double(ticks.size());
    state.counters["late_over_1ms"] = double(late);
}
BENCHMARK(FramePacing)->Arg(20)->Arg(60)->Arg(120)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The gaps between consecutive idle passes of the bare message loop (nothing drawn): the
// resolution with which any timer on it can see a deadline.
void IdlePassGaps(benchmark::State& state)
{
    vexil::app::Application& application = vexil::app::Application::instance();
    std::vector<Clock::time_point> passes;
    passes.reserve(4'000'000);
    application.setOnIdle([&](void*, bool& done) {
        passes.push_back(Clock::now());
        done = false;
    });
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    application.setOnIdle(nullptr);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < passes.size(); ++i)
        gaps.push_back(double((passes[i] - passes[i - 1]).count()));
    std::sort(gaps.begin(), gaps.end());
    if (gaps.empty())
        return;
    state.counters["passes"] = double(passes.size());
    state.counters["mean_gap_us"] = std::accumulate(gaps.begin(), gaps.end(), 0.0) / double(gaps.size()) / 1000.0;
    state.counters["p99_gap_us"] = gaps[std::size_t(double(gaps.size()) * 0.99)] / 1000.0;
    state.counters["max_gap_us"] = gaps.back() / 1000.0;
}
BENCHMARK(IdlePassGaps)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void DrawImage(benchmark::State& state)
{
    auto form = makeViewer(sheetPath());
    form->VexilTimer().SetEnabled(false);
    std::int32_t frame = 0;
    for (auto _ : state) {
        form->DrawImage(frame);
        frame ^= 1;
    }
    const auto presented = form->ui().Panel1->lastFrame();
    state.counters["width"] = presented ? presented->width : 0;
    state.counters["height"] = presented ? presented->height : 0;
}
BENCHMARK(DrawImage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vexil::app::Application& application = vexil::app::Application::instance();
    application.initialize(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(sheetPath());
    application.shutdown();
    return 0;
}
