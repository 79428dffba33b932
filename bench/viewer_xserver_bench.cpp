// What VexilAnimationViewer costs in a real X server: a virtual X server (Xvfb) started here, the
// viewer window on it with a 1920 x 1080 render area, 60 frames a second, at 1x and at 16x, a
// frame that does not change (paused) and two tiles in turn (playing, printed beside). Reported for each: the CPU time of this process (the viewer) and of the
// X server over 10 s, from their CPU clocks, in % of one core, and the frames drawn. The goals: 16x costs the
// viewer no more than 1.5 times what 1x costs, and under 3 % of a core.
//
// Skipped, with a message, where Xvfb is missing. Google Benchmark's flags are accepted;
// --benchmark_min_time below 1 s (a smoke run) measures 1 s instead of 10.

#include "Form1.h"
#include "panel_functions.h"
#include "ui_Form1.h"

#include <vexil/app/application.h>
#include <vexil/app/clock.h>
#include <vexil/bitmap/bmp_writer.h>
#include <vexil/bitmap/dib.h>
#include <vexil/d3d/direct3d_api.h>
#include <vexil/testing/scripted_dialogs.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int panelWidth = 1920, panelHeight = 1080;
constexpr int rate = 60;
// A tile that fills the panel at 16x.
constexpr int tileWidth = 120, tileHeight = 68;

// The virtual X server, started on a free display and stopped (by its process id) at the end.
class VirtualServer {
public:
    VirtualServer()
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            const std::string fd = std::to_string(pipeFds[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        if (pid < 0) {
            ::close(pipeFds[0]);
            return;
        }
        pid_ = pid;
        // The server writes its display number once it accepts clients.
        std::string number;
        pollfd wait{pipeFds[0], POLLIN, 0};
        while (::poll(&wait, 1, 10000) > 0) {
            char c = 0;
            if (::read(pipeFds[0], &c, 1) != 1 || c == '\n')
                break;
            number.push_back(c);
        }
        ::close(pipeFds[0]);
        if (!number.empty())
            display_ = ":" + number;
    }
    ~VirtualServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    VirtualServer(const VirtualServer&) = delete;
    VirtualServer& operator=(const VirtualServer&) = delete;

    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// User and system CPU time of a process, in seconds, to the nanosecond: the paused frames cost
// a few tenths of a percent of a core, a few of the 10 ms clock ticks that /proc/PID/stat counts
// in 10 s, too few for a ratio. 0 when the process's clock cannot be read.
double cpuSeconds(pid_t pid)
{
    clockid_t clock = CLOCK_PROCESS_CPUTIME_ID;
    if (pid != ::getpid() && ::clock_getcpuclockid(pid, &clock) != 0)
        return 0;
    timespec now{};
    if (::clock_gettime(clock, &now) != 0)
        return 0;
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A 32-bit BMP of two tiles side by side: patterns of colours with a keyed border and keyed holes,
// the second tile's colours and holes apart from the first's.
std::string writeSheet()
{
    const auto path =
        std::filesystem::temp_directory_path() / ("vexil_bench_xserver_" + std::to_string(::getpid()) + ".bmp");
    vexil::bitmap::Dib dib(2 * tileWidth, tileHeight);
    for (int y = 0; y < tileHeight; ++y) {
        std::uint32_t* row = dib.scanLine(y);
        for (int x = 0; x < 2 * tileWidth; ++x) {
            const int tile = x / tileWidth, tx = x % tileWidth;
            const bool keyed = tx < 2 || y < 2 || tx >= tileWidth - 2 || y >= tileHeight - 2 ||
                               (tx * 7 + y * 3 + tile * 5) % 11 == 0;
            row[x] = keyed ? 0xFF00FFu : std::uint32_t((tx * 2) << 16 | (y * 3) << 8 | (0x60 + tile * 0x80));
        }
    }
    if (!vexil::bitmap::saveBmp32(dib, path.string()).ok)
        return {};
    return path.string();
}

void runLoop(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

struct Cost {
    double viewerPct = 0, serverPct = 0, fps = 0;
};

// Paused: one frame that never changes. Playing: the two tiles in turn, every pixel of the tile
// changing every frame.
enum class Scene { paused, playing };

Cost measure(vexil::viewer::TForm1& form, pid_t server, Scene scene, int zoom, double seconds, int& ticks)
{
    Ui::TForm1& ui = form.ui();
    ui.SpinEdit3->setValue(scene == Scene::playing ? 2 : 1);
    ui.CheckBox2->setChecked(scene == Scene::playing);
    form.Functions().zoom().set(zoom);
    runLoop(1.0);  // the zoomed frame drawn and on the server, caches warm
    ticks = 0;
    const double viewer0 = cpuSeconds(::getpid()), server0 = cpuSeconds(server);
    const auto start = std::chrono::steady_clock::now();
    runLoop(seconds);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Cost cost;
    cost.viewerPct = (cpuSeconds(::getpid()) - viewer0) / elapsed * 100.0;
    cost.serverPct = (cpuSeconds(server) - server0) / elapsed * 100.0;
    cost.fps = ticks / elapsed;
    return cost;
}

std::string percent(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", value);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 10.0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string minTime = "--benchmark_min_time=";
        if (arg.rfind(minTime, 0) == 0 && std::atof(arg.c_str() + minTime.size()) < 1.0)
            seconds = 1.0;
    }
    if (!onPath("Xvfb")) {
        std::printf(
            "Skipped: Xvfb is not installed (Debian package xvfb); the viewer's cost in an X server "
            "needs one.\n");
        return 0;
    }
    VirtualServer server;
    if (server.display().empty()) {
        std::printf("Skipped: Xvfb did not start.\n");
        return 0;
    }
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int qtArgc = 1;
    vexil::app::Application& application = vexil::app::Application::instance();
    application.initialize(qtArgc, argv);

    const std::string sheet = writeSheet();
    if (sheet.empty()) {
        std::printf("Failed: the benchmark's sheet could not be written to the temporary folder.\n");
        return 1;
    }
    vexil::testing::ScriptedOpenFileDialog openDialog;
    vexil::testing::ScriptedColorDialog colorDialog;
    vexil::testing::ScriptedSaveFileDialog saveDialog;
    Cost one, sixteen, playingOne, playingSixteen;
    {
        vexil::viewer::Services services{
            openDialog, colorDialog, saveDialog, vexil::d3d::softwareDirect3D(), vexil::app::systemClock(), sheet};
        auto form = std::make_unique<vexil::viewer::TForm1>(services);
        Ui::TForm1& ui = form->ui();
        form->show();
        form->WaitForLoad();
        QCoreApplication::processEvents();
        // The window grows until its render area is 1920 x 1080.
        form->resize(form->width() + panelWidth - ui.Panel1->width(),
                     form->height() + panelHeight - ui.Panel1->height());
        runLoop(0.5);
        ui.SpinEdit4->setValue(rate);
        ui.SpinEdit5->setValue(0);
        ui.SpinEdit6->setValue(0);
        int ticks = 0;
        auto original = form->VexilTimer().OnTimer();
        form->VexilTimer().SetOnTimer([&](QObject* sender) {
            ++ticks;
            original(sender);
        });
        std::printf("Render area %d x %d on %s, %d frames a second, %.0f s each\n", ui.Panel1->width(),
                    ui.Panel1->height(), server.display().c_str(), rate, seconds);
        one = measure(*form, server.pid(), Scene::paused, 1, seconds, ticks);
        sixteen = measure(*form, server.pid(), Scene::paused, 16, seconds, ticks);
        playingOne = measure(*form, server.pid(), Scene::playing, 1, seconds, ticks);
        playingSixteen = measure(*form, server.pid(), Scene::playing, 16, seconds, ticks);
        form->VexilTimer().SetOnTimer(original);
    }
    std::filesystem::remove(sheet);
    application.shutdown();

    std::printf("%-14s %14s %14s %10s\n", "scene", "viewer", "X server", "frames/s");
    for (const auto& [name, cost] : {std::pair{"paused 1x", one}, std::pair{"paused 16x", sixteen},
                                     std::pair{"playing 1x", playingOne}, std::pair{"playing 16x", playingSixteen}})
        std::printf("%-14s %14s %14s %10.1f\n", name, percent(cost.viewerPct).c_str(), percent(cost.serverPct).c_str(),
                    cost.fps);
    // ours/other: how many times cheaper 16x is than 1x (1 / the cost ratio); the goal 1 / 1.5.
    const double ratio = sixteen.viewerPct > 0 ? one.viewerPct / sixteen.viewerPct : 0;
    const bool met = ratio >= 1.0 / 1.5 && sixteen.viewerPct < 3.0;
    // One second is too short a time for a verdict.
    const std::string verdict = seconds < 10.0 ? "(brief run)" : met ? "met" : "MISS";
    char ratioText[32];
    std::snprintf(ratioText, sizeof ratioText, "%.2fx", ratio);
    const std::string row = std::string("xserver_zoom16_1920x1080_viewer|") + percent(sixteen.viewerPct) + "|1x|" +
                            percent(one.viewerPct) + "|" + ratioText + "|>= 0.67x, < 3 %|" + verdict;
    const std::string serverRow = std::string("xserver_zoom16_1920x1080_server|") + percent(sixteen.serverPct) +
                                  "|1x|" + percent(one.serverPct) + "|||";
    // Playing is printed beside: what a changing frame costs, the whole tile sent every frame.
    const std::string playingRow = std::string("xserver_playing16_1920x1080_viewer|") +
                                   percent(playingSixteen.viewerPct) + "|1x|" + percent(playingOne.viewerPct) + "|||";
    const std::string playingServerRow = std::string("xserver_playing16_1920x1080_server|") +
                                         percent(playingSixteen.serverPct) + "|1x|" + percent(playingOne.serverPct) +
                                         "|||";
    const std::string rows = row + "\n" + serverRow + "\n" + playingRow + "\n" + playingServerRow + "\n";
    std::printf("\n%s", rows.c_str());
    if (const char* path = std::getenv("VEXIL_BENCH_SUMMARY"); path && *path)
        if (std::FILE* out = std::fopen(path, "a")) {
            std::fputs(rows.c_str(), out);
            std::fclose(out);
        }
    return 0;
}
