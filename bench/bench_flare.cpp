// GenerateFlare at each size against its floor, a memset of the picture and a peer.
// Floor: one profile evaluation (two logl, two expl and the products) for each of the N(N+1)/2
// distinct distances of a quadrant, since (r, c) and (c, r) lie at the same distance, on one core
// and writing no pixels. From 1024 pixels ours shares the blocks of the quadrant out over every
// core the process may use, so beside the floor stand:
// - one_core: ours held to one thread (what the threads gain: ours / one_core);
// - per_core: ours per thread (divided by the threads it uses) against the floor;
// - memset: one memset of the picture, the least that writing its pixels costs.
// flare_per_pixel holds one core of ours at 16384 against one core at 512: the cost of a pixel
// should not grow with the picture. Peer: ImageMagick's per-pixel expression (-fx) computing the
// same grey levels over the whole square, on one thread; at 64 only, as it takes seconds above.

#include "flare.h"
#include "peer_ratio_reporter.h"

#include <Magick++.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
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
    // The picture's memory is had once, outside the timing: a run of one iteration (a big size)
    // would otherwise time the kernel's first touch of a fresh gigabyte, which the floor, writing
    // no pixels, never pays.
    vexil::bitmap::Dib dib(size, size);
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
    vexil::bitmap::Dib dib(size, size);  // as above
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
    countPixels(state, size);
}

void memsetPicture(benchmark::State& state, int size)
{
    vexil::bitmap::Dib dib(size, size);
    for (auto _ : state) {
        std::memset(dib.pixels().data(), 0x5A, dib.pixels().size_bytes());
        benchmark::DoNotOptimize(dib.pixels().data());
        benchmark::ClobberMemory();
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
        const bool parallel = flareThreads(size) > 1;
        std::vector<benchmark::internal::Benchmark*> runs{
            benchmark::RegisterBenchmark((name + "/ours").c_str(), generateFlare, size),
            benchmark::RegisterBenchmark((name + "/floor").c_str(), profileFloor, size),
            benchmark::RegisterBenchmark((name + "/memset").c_str(), memsetPicture, size)};
        if (parallel) {
            runs.push_back(benchmark::RegisterBenchmark((name + "/one_core").c_str(), generateFlareOneCore, size));
        }
        for (benchmark::internal::Benchmark* run : runs) {
            run->Unit(benchmark::kMicrosecond);
            // Ours runs on every core there: the time that passes counts, not one thread's.
            if (parallel)
                run->UseRealTime();
        }
        // The profile's normalisation search (1000 samples) weighs most at the smallest size.
        if (!parallel) {
            vexil::bench::setGoal(name, size == 64 ? 0.25 : 0.8, "floor");
        } else {
            // Per thread as fast as the floor's one, nearly; the threads gain 0.85 of their count
            // (3.4 on four cores).
            vexil::bench::setPerThread(name, "floor", flareThreads(size), "per_core");
            vexil::bench::setGoal(name, 0.8, "per_core");
            vexil::bench::setGoal(name, 0.85 * flareThreads(size), "one_core");
        }
    }
    // Printed beside, without a goal: an interpreter is no fair peer.
    benchmark::RegisterBenchmark("flare_64/imagemagick", imageMagickFlare, 64)->Unit(benchmark::kMicrosecond);

    // Within 1.2 of linear: a pixel of 16384 costs at most 1.2 times a pixel of 512.
    benchmark::RegisterBenchmark("flare_per_pixel/ours", generateFlareOneCore, 16384)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("flare_per_pixel/at_512", generateFlareOneCore, 512)->Unit(benchmark::kMicrosecond);
    vexil::bench::setGoal("flare_per_pixel", 1 / 1.2, "at_512");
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
