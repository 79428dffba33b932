// GenerateFlare at each size against its floor and a peer.
// Floor: one profile evaluation (two logl, two expl and the products) for each of the N(N+1)/2
// distinct distances of a quadrant, since (r, c) and (c, r) lie at the same distance; for the
// half-widths that the computation does not mirror across the diagonal (not a power of two, or
// over 2048), one for each of the N*N pixels of the quadrant. The floor runs on one core; from
// 1024 pixels ours shares the rows out over every core (the command line's 4096 and 16384).
// Peer: ImageMagick's per-pixel expression (-fx) computing the same grey levels over the whole
// square, on one thread as ours runs; at 64 only, as it takes seconds at the larger sizes.

#include "flare.h"
#include "peer_ratio_reporter.h"

#include <Magick++.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vexil::glowsmith;

namespace {

const FlareInputs initial{256, 1, 30, false, 0};
constexpr int sizes[] = {64, 256, 512, 4096, 16384};

void countPixels(benchmark::State& state, int size)
{
    state.counters["Mpix/s"] =
        benchmark::Counter(double(size) * size / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void generateFlare(benchmark::State& state, int size)
{
    FlareInputs inputs = initial;
    inputs.size = size;
    vexil::bitmap::Dib dib;
    for (auto _ : state) {
        GenerateFlare(inputs, dib);
        benchmark::DoNotOptimize(dib.pixels().data());
        benchmark::ClobberMemory();
    }
    countPixels(state, size);
}

// The same computation held to the calling thread: what the rows in parallel gain.
void generateFlareOneCore(benchmark::State& state, int size)
{
    FlareInputs inputs = initial;
    inputs.size = size;
    vexil::bitmap::Dib dib;
    for (auto _ : state) {
        GenerateFlare(inputs, dib, 1);
        benchmark::DoNotOptimize(dib.pixels().data());
        benchmark::ClobberMemory();
    }
    countPixels(state, size);
}

void profileFloor(benchmark::State& state, int size)
{
    const int n = size / 2;
    const bool mirrored = (n & (n - 1)) == 0 && n <= 2048;
    const FlareProfile profile = flareProfile(initial.p1, initial.p2);
    const float inv = 1.0f / static_cast<float>(n);
    for (auto _ : state) {
        unsigned sum = 0;
        for (int r = 0; r < n; ++r) {
            const float dy = (static_cast<float>(r) + 0.5f - static_cast<float>(n)) * inv;
            const int last = mirrored ? r : n - 1;
            for (int c = 0; c <= last; ++c) {
                const float dx = (static_cast<float>(c) + 0.5f - static_cast<float>(n)) * inv;
                // Halved, every distance of the quadrant lies strictly between 0 and 1.
                sum += static_cast<unsigned>(flareLevel((dx * dx + dy * dy) * 0.5f, profile));
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    countPixels(state, size);
}

// The profile as an -fx expression: grey level min(255, floor(g * 256)) / 255 inside the circle,
// black outside, with g = d2^A (1 - d2)^B S and d2 the squared distance in half-widths.
std::string flareExpression(int size)
{
    const FlareProfile profile = flareProfile(initial.p1, initial.p2);
    const int n = size / 2;
    char d2[128];
    std::snprintf(d2, sizeof d2, "(((i+0.5-%d)/%d)^2+((j+0.5-%d)/%d)^2)", n, n, n, n);
    char expression[512];
    std::snprintf(expression, sizeof expression, "%s<1 ? min(255,floor(pow(%s,%.9g)*pow(1-%s,%.9g)*%.9g*256))/255 : 0",
                  d2, d2, double(profile.a), d2, double(profile.b), double(profile.s));
    return expression;
}

void imageMagickFlare(benchmark::State& state, int size)
{
    const std::string expression = flareExpression(size);
    const Magick::Image blank(Magick::Geometry{std::size_t(size), std::size_t(size)}, Magick::Color("black"));
    for (auto _ : state) {
        Magick::Image image = blank;
        image.fx(expression);
        benchmark::DoNotOptimize(image.getConstPixels(0, 0, 1, 1));
    }
    countPixels(state, size);
}

void registerAll()
{
    for (int size : sizes) {
        const std::string name = "flare_" + std::to_string(size);
        auto* ours = benchmark::RegisterBenchmark((name + "/ours").c_str(), generateFlare, size);
        auto* floor = benchmark::RegisterBenchmark((name + "/floor").c_str(), profileFloor, size);
        std::vector<benchmark::internal::Benchmark*> runs{ours, floor};
        if (size >= 4096)
            runs.push_back(benchmark::RegisterBenchmark((name + "/one_core").c_str(), generateFlareOneCore, size));
        for (benchmark::internal::Benchmark* run : runs) {
            run->Unit(benchmark::kMicrosecond);
            // Ours runs on every core there: the time that passes counts, not one thread's.
            if (size >= 4096)
                run->UseRealTime();
        }
        // The profile's normalisation search (1000 samples) weighs most at the smallest size. At
        // the large sizes the eight mirrored writes per evaluation, most of them down a column of
        // a 64 MB or 1 GB picture, weigh as much as the evaluations: both cores bring ours back
        // toward the one-core floor, and one_core shows what they gain.
        vexil::bench::setGoal(name, size == 64 ? 0.25 : size >= 4096 ? 0.5 : 0.8, "floor");
    }
    benchmark::RegisterBenchmark("flare_64/imagemagick", imageMagickFlare, 64)->Unit(benchmark::kMicrosecond);
    vexil::bench::setGoal("flare_64", 10, "imagemagick");
}

}  // namespace

int main(int argc, char** argv)
{
    Magick::InitializeMagick(argv[0]);
    Magick::ResourceLimits::thread(1);
    registerAll();
    if (!vexil::bench::initialize(argc, argv))
        return 1;
    return vexil::bench::runAll();
}
