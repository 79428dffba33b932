// The first frame of a big sheet on the real viewer window (offscreen): from "Load Image"
// confirmed (the open dialog answered with an 8192 x 8192 24-bit BMP) until the first frame that
// shows the new sheet has been presented to the render panel and the panel has painted it. In
// between lie everything the user waits for: the load on the worker, the result handed back to
// the window's thread, the new item and its texture, the frame and its present (drawn as soon as
// the texture is ready, or at the frame timer's next tick, at the window's default 20 frames a
// second, where it is not). The clicks fall at
// phases spread evenly over the timer's period, as a user's do.
//
// Against the floors of the same run: one read() of the file and one pass over its pixels into
// 32-bit texels, one pixel at a time on one thread, or in vector shuffles on as many threads as
// our decoder uses (the sheet benchmark's floors).
//
// Cold: a new window each time, on a small sheet, the big file in the page cache but every buffer
// new to the process, against the floor into new buffers. Warm: the same window loading a big
// sheet again and again over another of the same size (two variants in turn, both in the page
// cache), against the floor reusing its buffers.
//
// Goal: within 2x of either floor, cold and warm (the ratio table prints floor / ours: at least
// 0.5).

#include "bench_application.h"
#include "peer_ratio_reporter.h"
#include "sheet_floor.h"

#include "Form1.h"
#include "ui_Form1.h"

#include <vexil/app/application.h>
#include <vexil/app/clock.h>
#include <vexil/bitmap/bmp_writer.h>
#include <vexil/d3d/direct3d_api.h>
#include <vexil/d3d/widget_present_target.h>
#include <vexil/testing/scripted_dialogs.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using vexil::bench::FileCache;

// A 64 x 64 24-bit sheet that the window starts on, so that "Load Image" replaces a sheet on show.
const std::filesystem::path& startSheet()
{
    static const std::filesystem::path file = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("vexil_first_frame_start_" + std::to_string(::getpid()) + ".bmp");
        constexpr int side = 64;
        const std::vector<std::uint8_t> bytes =
            vexil::bitmap::encodeBmp24({side, side, std::vector<std::uint32_t>(std::size_t(side) * side, 0xFF404040u)});
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }();
    return file;
}

// The real window, shown offscreen, started on the small sheet, its timer running.
class Viewer {
public:
    Viewer()
        : form_(std::make_unique<vexil::viewer::TForm1>(vexil::viewer::Services{
              open_, colors_, save_, vexil::d3d::softwareDirect3D(), vexil::app::systemClock(), startSheet().string()}))
    {
        form_->show();
        form_->WaitForLoad();
        QCoreApplication::processEvents();
    }

    // Runs the window for `share` (0 to 1) of one frame period.
    void runForPartOfAPeriod(double share)
    {
        const int periodMs = 1000 / std::max(1, form_->ui().SpinEdit4->value());
        QEventLoop loop;
        QTimer::singleShot(int(share * periodMs), &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Clicks "Load Image" with the dialog answering the big sheet (the given variant), and runs
    // the window until the first frame that shows it has been presented and painted. False, with
    // the reason in `failure`, when it did not come within a few seconds or the frame does not
    // show the sheet.
    bool loadBigSheet(std::string& failure, int variant = 0)
    {
        Ui::TForm1& ui = form_->ui();
        // The tile is the whole sheet, its top-left corner at the drawing position; these texels lie
        // off the sheet's keyed diagonals and differ between the two variants.
        const auto showsSheet = [&ui, variant] {
            const int x = ui.SpinEdit5->value(), y = ui.SpinEdit6->value();
            const auto frame = ui.Panel1->lastFrame();
            if (!frame)
                return false;
            for (const auto& [sx, sy] : {std::pair{1, 0}, std::pair{100, 37}, std::pair{300, 200}}) {
                const std::size_t at = std::size_t(y + sy) * std::size_t(frame->width) + std::size_t(x + sx);
                if (at >= frame->pixels.size() ||
                    (frame->pixels[at] & 0xFFFFFFu) != (vexil::bench::bigSheetTexel(sx, sy, variant) & 0xFFFFFFu))
                    return false;
            }
            return true;
        };
        QEventLoop loop;
        PaintWatch watch(ui.Panel1, loop, showsSheet);
        QTimer::singleShot(10'000, &loop, [&] {
            failure = "no frame of the sheet within 10 s";
            loop.quit();
        });
        open_.queue(vexil::bench::bigSheet(variant).string());
        ui.Button1->click();
        loop.exec();
        return failure.empty();
    }

private:
    // Ends the loop once the panel has painted a frame presented to it that shows the new sheet,
    // whether the timer's tick drew it or the load itself.
    class PaintWatch : public QObject {
    public:
        PaintWatch(QWidget* panel, QEventLoop& loop, std::function<bool()> shown)
            : panel_(panel), loop_(loop), shown_(std::move(shown))
        {
            panel_->installEventFilter(this);
        }
        ~PaintWatch() override { panel_->removeEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (painted_ || watched != panel_ || event->type() != QEvent::Paint || !shown_())
                return false;
            // The paint itself is part of the wait: it runs here, then the loop ends.
            painted_ = true;
            static_cast<QObject*>(panel_)->event(event);
            loop_.quit();
            return true;
        }

    private:
        QWidget* panel_;
        QEventLoop& loop_;
        std::function<bool()> shown_;
        bool painted_ = false;
    };

    vexil::testing::ScriptedOpenFileDialog open_;
    vexil::testing::ScriptedColorDialog colors_;
    vexil::testing::ScriptedSaveFileDialog save_;
    std::unique_ptr<vexil::viewer::TForm1> form_;
};

// A user's click falls anywhere between two ticks, and the first frame of the sheet waits for the
// next one: each click comes at another share of the period, spread evenly over a run.
double nextPhase()
{
    static double phase = 0;
    phase += 0.6180339887;
    phase -= int(phase);
    return phase;
}

void firstFrameCold(benchmark::State& state)
{
    std::string failure;
    for (auto _ : state) {
        state.PauseTiming();
        auto viewer = std::make_unique<Viewer>();
        viewer->runForPartOfAPeriod(nextPhase());
        state.ResumeTiming();
        const bool shown = viewer->loadBigSheet(failure);
        state.PauseTiming();
        viewer.reset();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    vexil::bench::setSheetPixels(state);
}

void firstFrameWarm(benchmark::State& state)
{
    Viewer viewer;
    std::string failure;
    if (!viewer.loadBigSheet(failure)) {
        state.SkipWithError(failure.c_str());
        return;
    }
    // The two variants in turn: a sheet the same as the one on show would change no pixel, and
    // the panel would have nothing to paint.
    int variant = 0;
    for (auto _ : state) {
        state.PauseTiming();
        viewer.runForPartOfAPeriod(nextPhase());
        state.ResumeTiming();
        if (!viewer.loadBigSheet(failure, variant ^= 1)) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    vexil::bench::setSheetPixels(state);
}

void registerAll()
{
    using vexil::bench::repeatMore;
    // A first frame spreads widely from run to run: more repetitions, for every side.
    vexil::bench::registerSheetFloors("first_frame_8192_cold", FileCache::kept, "first_frame_8192_warm");
    repeatMore(benchmark::RegisterBenchmark("first_frame_8192_cold/ours", firstFrameCold))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    repeatMore(benchmark::RegisterBenchmark("first_frame_8192_warm/ours", firstFrameWarm))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Against both floors alike.
    vexil::bench::setGoal("first_frame_8192_cold", 0.5);
    vexil::bench::setGoal("first_frame_8192_warm", 0.5);
}

}  // namespace

int main(int argc, char** argv)
{
    const vexil::bench::BenchApplication application(argc, argv);
    registerAll();
    if (!vexil::bench::initialize(argc, argv))
        return 1;
    // The files are written before the first case, so that they are in the page cache for every one.
    vexil::bench::bigSheet(0);
    vexil::bench::bigSheet(1);
    const int result = vexil::bench::runAll();
    std::filesystem::remove(startSheet());
    return result;
}
