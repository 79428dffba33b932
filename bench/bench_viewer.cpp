// VexilAnimationViewer's frame pacing and what it costs, on the real idle loop (offscreen), with
// the loop that sleeps until the next frame is due and the busy loop (calls again at once) side
// by side in the same run.
//
// Viewer/<scene>/<rate>/<loop>: the window plays a sheet for a few seconds with TargetFPS =
// MinFPS = MaxFPS = rate and records when each tick arrives. Reported: the achieved rate, its
// error against the target, the mean and 99th-percentile deviation of the frame period from
// 1 / rate, the CPU time of the whole process (% of one core) and its voluntary context switches.
// Scenes: playing; loaded (one busy process per core, started and stopped here); minimised;
// paused; bare (the timer alone, nothing drawn). After the table, the four comparisons are printed side by side.
// IdlePassGaps: the gaps between idle passes of the bare loop.
// What one frame costs is measured by bench_frame.

#include "bench_application.h"

#include "Form1.h"
#include "sheet_loader.h"
#include "ui_Form1.h"

#include <vexil/app/application.h>
#include <vexil/app/clock.h>
#include <vexil/app/thread_latency.h>
#include <vexil/d3d/direct3d_api.h>
#include <vexil/testing/scripted_dialogs.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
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

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <sys/resource.h>
#include <sys/wait.h>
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
    const auto path =
        std::filesystem::temp_directory_path() / ("vexil_bench_sheet_" + std::to_string(::getpid()) + ".bmp");
    std::vector<std::uint8_t> file;
    auto put16 = [&](std::uint32_t v) {
        file.push_back(v & 0xFF);
        file.push_back((v >> 8) & 0xFF);
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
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
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path.string();
}

// The viewer window on the benchmark sheet, with a 640 x 480 render area, 256-pixel tiles, two
// frames looping.
std::unique_ptr<vexil::viewer::TForm1> makeViewer(const std::string& sheet)
{
    // The window keeps the dialogs it is given for its lifetime; every window here loads the same sheet.
    static OneSheetDialog openDialog(sheet);
    static vexil::testing::ScriptedColorDialog colorDialog;
    static vexil::testing::ScriptedSaveFileDialog saveDialog;
    auto form = std::make_unique<vexil::viewer::TForm1>(vexil::viewer::Services{
        openDialog, colorDialog, saveDialog, vexil::d3d::softwareDirect3D(), vexil::app::systemClock()});
    form->resize(640, 480 + 88);
    form->show();
    // The sheet loads on a worker thread; its end sets the tiles and the rate from the window, so
    // the benchmark's own settings come after it.
    while (form->Loader().busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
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

// What the process got done and what it cost over one measured stretch of playing.
struct Measurement {
    double achievedFps = 0, rateErrorPct = 0, meanDevUs = 0, p99DevUs = 0;
    double lateOver1ms = 0, frames = 0;
    double cpuPct = 0;  // CPU time of the whole process, % of one core
    double voluntarySwitchesPerSecond = 0;
};

enum class Scene {
    playing,    // looping the two tiles, window shown
    loaded,     // the same while one busy process per core competes for the machine
    minimised,  // looping, window minimised
    paused,     // the animation stopped: every tick redraws the same frame
    bare,       // the timer alone, nothing drawn: what the idle loop itself costs
};

const char* sceneName(Scene scene)
{
    switch (scene) {
    case Scene::playing:
        return "playing";
    case Scene::loaded:
        return "loaded";
    case Scene::minimised:
        return "minimised";
    case Scene::paused:
        return "paused";
    case Scene::bare:
        return "bare";
    }
    return "";
}

const char* loopName(vexil::app::IdleWaiting loop)
{
    switch (loop) {
    case vexil::app::IdleWaiting::sleep:
        return "sleeping";
    case vexil::app::IdleWaiting::busy:
        return "busy";
    }
    return "";
}

double cpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One busy process per core, for at most `bound` seconds each even if this process dies; stopped
// (by process id) when the generator goes out of scope.
class LoadGenerator {
public:
    explicit LoadGenerator(double bound)
    {
        const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
        for (long i = 0; i < cores; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // The load stands for other programs, which run with the default slice.
                vexil::app::useDefaultTimeSlice();
                const auto end = Clock::now() + std::chrono::duration<double>(bound);
                volatile std::uint64_t spin = 0;
                while (Clock::now() < end)
                    spin = spin + 1;
                ::_exit(0);
            }
            if (pid > 0)
                children_.push_back(pid);
        }
    }
    ~LoadGenerator()
    {
        for (pid_t pid : children_)
            ::kill(pid, SIGKILL);
        for (pid_t pid : children_)
            ::waitpid(pid, nullptr, 0);
    }
    LoadGenerator(const LoadGenerator&) = delete;
    LoadGenerator& operator=(const LoadGenerator&) = delete;

private:
    std::vector<pid_t> children_;
};

void runLoop(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

Measurement play(int rate, Scene scene, vexil::app::IdleWaiting idleLoop, double seconds)
{
    vexil::app::Application::instance().setIdleWaiting(idleLoop);
    auto form = makeViewer(sheetPath());
    auto& timer = form->VexilTimer();
    if (scene == Scene::paused)
        form->ui().CheckBox2->setChecked(false);  // stops the animation; ticks go on drawing
    if (scene == Scene::minimised)
        form->showMinimized();
    std::vector<Clock::time_point> ticks;
    ticks.reserve(std::size_t(rate * (seconds + 1) * 2 + 16));
    timer.SetOnTimer([&](QObject* sender) {
        ticks.push_back(Clock::now());
        if (scene != Scene::bare)
            form->VexilTimerTimer(sender);
    });
    timer.SetEnabled(false);
    timer.SetMaxFPS(rate);
    timer.SetMinFPS(rate);
    timer.SetTargetFPS(rate);
    timer.SetEnabled(true);

    std::optional<LoadGenerator> load;
    if (scene == Scene::loaded)
        load.emplace(seconds + 2.0);
    runLoop(0.3);  // settle: first frames, the load generator's processes scheduled

    ticks.clear();
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    runLoop(seconds);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    ::getrusage(RUSAGE_SELF, &after);
    timer.SetEnabled(false);
    load.reset();
    vexil::app::Application::instance().setIdleWaiting(vexil::app::IdleWaiting::sleep);

    Measurement m;
    m.cpuPct = (cpuSeconds(after) - cpuSeconds(before)) / wall * 100.0;
    m.voluntarySwitchesPerSecond = double(after.ru_nvcsw - before.ru_nvcsw) / wall;
    m.frames = double(ticks.size());
    if (ticks.size() < 3)
        return m;
    const double target = 1e9 / rate;
    std::vector<double> deviations;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        deviations.push_back(std::abs(double((ticks[i] - ticks[i - 1]).count()) - target));
    const double span = double((ticks.back() - ticks.front()).count());
    m.achievedFps = double(ticks.size() - 1) * 1e9 / span;
    m.rateErrorPct = (m.achievedFps - rate) / rate * 100.0;
    // Ticks held up by more than a millisecond: time slices lost to other processes.
    m.lateOver1ms = double(std::count_if(deviations.begin(), deviations.end(), [](double d) { return d > 1e6; }));
    std::sort(deviations.begin(), deviations.end());
    m.meanDevUs = std::accumulate(deviations.begin(), deviations.end(), 0.0) / double(deviations.size()) / 1000.0;
    m.p99DevUs = deviations[std::min(deviations.size() - 1, std::size_t(double(deviations.size()) * 0.99))] / 1000.0;
    return m;
}

struct Case {
    Scene scene;
    int rate;
    vexil::app::IdleWaiting loop;
    Measurement result;
    bool ran = false;
};

std::deque<Case>& cases()
{
    static std::deque<Case> all;
    return all;
}

// Viewer/<scene>/<rate>/<loop>: the viewer plays for a few seconds with TargetFPS = MinFPS =
// MaxFPS = rate on the given idle loop, each scene with both loops one after the other.
void registerViewerCases()
{
    using vexil::app::IdleWaiting;
    const std::pair<Scene, int> scenes[] = {{Scene::playing, 20}, {Scene::playing, 60},   {Scene::playing, 120},
                                            {Scene::loaded, 60},  {Scene::minimised, 20}, {Scene::paused, 20},
                                            {Scene::bare, 20}};
    for (auto [scene, rate] : scenes)
        for (IdleWaiting loop : {IdleWaiting::busy, IdleWaiting::sleep}) {
            Case& c = cases().emplace_back(Case{scene, rate, loop, {}});
            const std::string name =
                std::string("Viewer/") + sceneName(scene) + "/" + std::to_string(rate) + "fps/" + loopName(loop);
            benchmark::RegisterBenchmark(name.c_str(),
                                         [&c](benchmark::State& state) {
                                             for (auto _ : state)
                                                 c.result = play(c.rate, c.scene, c.loop, 3.0);
                                             c.ran = true;
                                             const Measurement& m = c.result;
                                             if (m.frames < 3) {
                                                 state.SkipWithError("too few ticks");
                                                 return;
                                             }
                                             state.counters["achieved_fps"] = m.achievedFps;
                                             state.counters["rate_error_pct"] = m.rateErrorPct;
                                             state.counters["mean_dev_us"] = m.meanDevUs;
                                             state.counters["p99_dev_us"] = m.p99DevUs;
                                             state.counters["late_over_1ms"] = m.lateOver1ms;
                                             state.counters["cpu_pct"] = m.cpuPct;
                                             state.counters["vcsw_per_s"] = m.voluntarySwitchesPerSecond;
                                         })
                ->Iterations(1)
                ->Repetitions(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
}

const Case* findCase(Scene scene, int rate, vexil::app::IdleWaiting loop)
{
    for (const Case& c : cases())
        if (c.scene == scene && c.rate == rate && c.loop == loop && c.ran)
            return &c;
    return nullptr;
}

// The four comparisons, each with both loops of this run side by side.
void printComparisons(const double (&loadBefore)[3])
{
    using vexil::app::IdleWaiting;
    if (std::none_of(cases().begin(), cases().end(), [](const Case& c) { return c.ran; }))
        return;
    double loadAfter[3] = {0, 0, 0};
    ::getloadavg(loadAfter, 3);
    std::printf("\nIdle loops side by side (load average %.2f %.2f %.2f before, %.2f %.2f %.2f after)\n", loadBefore[0],
                loadBefore[1], loadBefore[2], loadAfter[0], loadAfter[1], loadAfter[2]);
    auto row = [](const char* what, Scene scene, int rate, const char* goal) {
        std::printf("\n%s, %d fps; goal for the sleeping loop: %s\n", what, rate, goal);
        std::printf("  %-9s %12s %10s %10s %10s %9s %9s %10s\n", "loop", "achieved", "error %", "mean us", "p99 us",
                    "late>1ms", "CPU %", "vcsw/s");
        for (IdleWaiting loop : {IdleWaiting::busy, IdleWaiting::sleep}) {
            const Case* c = findCase(scene, rate, loop);
            if (!c) {
                std::printf("  %-9s (not run)\n", loopName(loop));
                continue;
            }
            const Measurement& m = c->result;
            std::printf("  %-9s %12.3f %+10.3f %10.1f %10.1f %9.0f %9.2f %10.0f\n", loopName(loop), m.achievedFps,
                        m.rateErrorPct, m.meanDevUs, m.p99DevUs, m.lateOver1ms, m.cpuPct, m.voluntarySwitchesPerSecond);
        }
    };
    std::printf("\n1. Pacing on a quiet machine");
    row("   playing", Scene::playing, 20, "rate within 0.1 %, p99 below 500 us");
    row("   playing", Scene::playing, 60, "rate within 0.1 %, p99 below 500 us");
    row("   playing", Scene::playing, 120, "rate within 0.1 %, p99 below 500 us");
    std::printf(
        "\n2. CPU time at 60 fps, 640 x 480 area, 256 x 256 tile: the \"playing, 60 fps\" rows above;"
        " goal below 3 %% of one core\n");
    std::printf("\n3. Under load: one busy process per core");
    row("   loaded", Scene::loaded, 60, "rate within 1 %, closer than the busy loop");
    std::printf("\n4. Nothing to do between frames");
    row("   minimised", Scene::minimised, 20, "CPU below 1 % of one core");
    row("   paused", Scene::paused, 20, "CPU below 1 % of one core");
    row("   for reference, the timer alone with nothing drawn", Scene::bare, 20, "none; the loop's own cost");
}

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
BENCHMARK(IdlePassGaps)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const vexil::bench::BenchApplication application(argc, argv);
    double loadBefore[3] = {0, 0, 0};
    ::getloadavg(loadBefore, 3);
    registerViewerCases();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printComparisons(loadBefore);
    benchmark::Shutdown();
    std::filesystem::remove(sheetPath());
    return 0;
}
