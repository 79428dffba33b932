// GenerateFlare at each size against its floor: one profile evaluation (two logl, two expl and the
// products) for each of the N(N+1)/2 distinct distances of a quadrant, since (r, c) and (c, r)
// lie at the same distance. Prints the ratio of the two at each size.

#include "flare.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <unistd.h>

using namespace vexil::glowsmith;

namespace {

const FlareInputs initial{256, 1, 30, false, 0};

void generateFlare(benchmark::State& state)
{
    FlareInputs inputs = initial;
    inputs.size = static_cast<int>(state.range(0));
    vexil::bitmap::Dib dib;
    for (auto _ : state) {
        GenerateFlare(inputs, dib);
        benchmark::DoNotOptimize(dib.pixels().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * inputs.size * inputs.size);
}

void profileFloor(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0)) / 2;
    const FlareProfile profile = flareProfile(initial.p1, initial.p2);
    const float inv = 1.0f / static_cast<float>(n);
    for (auto _ : state) {
        unsigned sum = 0;
        for (int r = 0; r < n; ++r) {
            const float dy = (static_cast<float>(r) + 0.5f - static_cast<float>(n)) * inv;
            for (int c = 0; c <= r; ++c) {
                const float dx = (static_cast<float>(c) + 0.5f - static_cast<float>(n)) * inv;
                // Halved, every distance of the quadrant lies strictly between 0 and 1.
                sum += static_cast<unsigned>(flareLevel((dx * dx + dy * dy) * 0.5f, profile));
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(generateFlare)->Name("GenerateFlare")->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(profileFloor)->Name("Floor")->Arg(64)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);

// Shows every run as usual and keeps the CPU time per iteration of each for the ratios (CPU time:
// wall time swings with whatever else shares the machine).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"64", "256", "512"}) {
        const auto flare = reporter.seconds.find(std::string("GenerateFlare/") + size);
        const auto floor = reporter.seconds.find(std::string("Floor/") + size);
        if (flare != reporter.seconds.end() && floor != reporter.seconds.end() && floor->second > 0)
            std::printf("GenerateFlare / floor at %s (CPU time): %.2f\n", size, flare->second / floor->second);
    }
    benchmark::Shutdown();
    return 0;
}
