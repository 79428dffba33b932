// `GlowSmith --output glow.png --size 16384`: the real program, run to its end, against one
// memset of the picture (the least that touching its pixels costs) and against the way it was
// written before, with the picture whole: GenerateFlare into one bitmap, a QImage copy and Qt's
// PNG writer in this process. The program's peak memory (its own, from wait4) is printed beside,
// held to at most 128 MiB; the time is held to 1.2 of the whole picture's.

#include "flare.h"
#include "peer_ratio_reporter.h"

#include <vexil/bitmap/pixel.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int size = 16384;
constexpr long peakGoalMiB = 128;
const std::string caseName = "glow_16384_png";

long highestPeakKiB = 0;

fs::path outputFile(const char* name)
{
    return fs::temp_directory_path() / (std::to_string(::getpid()) + "-" + name);
}

void countPixels(benchmark::State& state)
{
    state.counters["Mpix/s"] =
        benchmark::Counter(double(size) * size / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void program(benchmark::State& state)
{
    const fs::path file = outputFile("glow.png");
    std::vector<std::string> words{GLOWSMITH_PROGRAM, "--output", file.string(), "--size", std::to_string(size)};
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    long peakKiB = 0;
    for (auto _ : state) {
        // Forked, not spawned: a spawned child shares this process's memory until it runs the
        // program, and its peak would count the whole picture the other sides held here.
        const pid_t child = ::fork();
        if (child == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("GlowSmith failed");
            break;
        }
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
    }
    fs::remove(file);
    highestPeakKiB = std::max(highestPeakKiB, peakKiB);
    state.counters["peak_MiB"] = double(peakKiB) / 1024;
    countPixels(state);
}

void wholePicture(benchmark::State& state)
{
    const fs::path file = outputFile("whole.png");
    vexil::glowsmith::FlareInputs inputs;
    inputs.size = size;
    for (auto _ : state) {
        vexil::bitmap::Dib dib;
        vexil::glowsmith::GenerateFlare(inputs, dib);
        QImage image(dib.width(), dib.height(), QImage::Format_RGB32);
        for (int r = 0; r < dib.height(); ++r) {
            const auto* from = dib.scanLine(r);
            auto* to = reinterpret_cast<QRgb*>(image.scanLine(r));
            for (int c = 0; c < dib.width(); ++c)
                to[c] = vexil::bitmap::opaqueAlpha | from[c];
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&buffer, "png").write(image)) {
            state.SkipWithError("Qt's writer failed");
            break;
        }
        std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
    }
    fs::remove(file);
    countPixels(state);
}

void memsetPicture(benchmark::State& state)
{
    vexil::bitmap::Dib dib(size, size);
    for (auto _ : state) {
        std::memset(dib.pixels().data(), 0x5A, dib.pixels().size_bytes());
        benchmark::DoNotOptimize(dib.pixels().data());
        benchmark::ClobberMemory();
    }
    countPixels(state);
}

// The peak beside the table's rows: on the console, and in the summary of tools/bench.sh.
void reportPeak()
{
    char ours[32], goal[32];
    std::snprintf(ours, sizeof ours, "%.0f MiB", double(highestPeakKiB) / 1024);
    std::snprintf(goal, sizeof goal, "<= %ld MiB", peakGoalMiB);
    const char* verdict = highestPeakKiB <= peakGoalMiB * 1024 ? "met" : "MISS";
    std::printf("%-32s %14s %-10s %14s %11s %-10s %s\n", caseName.c_str(), ours, "peak_rss", "", "", goal, verdict);
    if (const char* path = std::getenv("VEXIL_BENCH_SUMMARY"); path && *path) {
        if (std::FILE* out = std::fopen(path, "a")) {
            std::fprintf(out, "%s|%s|peak_rss|||%s|%s\n", caseName.c_str(), ours, goal, verdict);
            std::fclose(out);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Each run takes seconds: three of each are enough to see the spread.
    for (auto* run : {benchmark::RegisterBenchmark((caseName + "/ours").c_str(), program),
                      benchmark::RegisterBenchmark((caseName + "/whole").c_str(), wholePicture),
                      benchmark::RegisterBenchmark((caseName + "/memset").c_str(), memsetPicture)})
        run->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
    vexil::bench::setGoal(caseName, 1 / 1.2, "whole");
    if (!vexil::bench::initialize(argc, argv))
        return 1;
    const int code = vexil::bench::runAll();
    if (highestPeakKiB > 0)
        reportPeak();
    return code;
}
