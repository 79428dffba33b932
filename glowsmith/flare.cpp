#include "flare.h"

#include <vexil/app/color.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace vexil::glowsmith {

namespace {

// Intermediates are carried in 80-bit extended precision (long double on x86-64 Linux); a value
// the computation names is rounded to float when it is stored, and read back from that form.
using Ext = long double;

inline Ext power(Ext x, Ext p)
{
    return expl(p * logl(x));
}

inline Ext square(Ext x)
{
    return x * x;
}

inline float profileValue(float d2, float a, float b, float s)
{
    const Ext x = d2;
    return static_cast<float>(power(x, a) * power(1.0L - x, b) * s);
}

}  // namespace

FlareProfile flareProfile(int p1, int p2)
{
    FlareProfile profile;
    profile.a = static_cast<float>(square(static_cast<Ext>(p1) / 30));
    profile.b = static_cast<float>(square(static_cast<Ext>(p2) / 30));

    for (int i = 0; i < 1000; ++i) {
        const float t = static_cast<float>(static_cast<Ext>(i) / 1000);
        const float v = static_cast<float>(power(t + 0.0001L, profile.a) * power(0.9999L - t, profile.b));
        if (v > profile.m) {
            profile.m = v;
            profile.peakSample = i;
        }
    }
    profile.s = static_cast<float>(0.99L / profile.m);
    return profile;
}

int flareLevel(float d2, const FlareProfile& profile)
{
    const float g = profileValue(d2, profile.a, profile.b, profile.s);
    // A peak that falls between two samples of the search gives g a little above 255/256.
    const int level = static_cast<int>(static_cast<Ext>(g) * 256);
    return level > 255 ? 255 : level;
}

std::uint32_t backgroundPixel(std::uint32_t color)
{
    return app::Color(color).toD3D(0);
}

void GenerateFlare(const FlareInputs& inputs, bitmap::Dib& bitmap)
{
    // Small pictures take less time than starting a thread.
    constexpr int parallelFrom = 1024;
    const int threads = inputs.size >= parallelFrom ? static_cast<int>(std::thread::hardware_concurrency()) : 1;
    GenerateFlare(inputs, bitmap, threads);
}

void GenerateFlare(const FlareInputs& inputs, bitmap::Dib& bitmap, int threads)
{
    bitmap.setWidth(inputs.size);
    bitmap.setHeight(bitmap.width());
    const int w = bitmap.width();
    const int n = w / 2;
    if (n == 0)
        return;

    const float inv = static_cast<float>(1.0L / n);
    const FlareProfile profile = flareProfile(inputs.p1, inputs.p2);
    const std::uint32_t background = backgroundPixel(inputs.background);

    const auto pixelAt = [&](float d2) -> std::uint32_t {
        if (d2 >= 1.0f)
            return background;
        int level = flareLevel(d2, profile);
        if (inputs.invert)
            level = 255 - level;
        return static_cast<std::uint32_t>(level) * 0x010101u;
    };

    // With a power-of-two half-width the offsets are odd multiples of 1 / (2n), so every dx², every
    // dy² and every sum of the two is exact in a float: d² at (r, c) equals d² at (c, r) bit for bit,
    // and each pixel of the lower triangle of the top-left quadrant is evaluated once and written to
    // its eight mirror places. Other half-widths evaluate the whole quadrant.
    const bool transposable = (n & (n - 1)) == 0 && n <= 2048;

    // Quadrant rows [first, end). Each pixel is computed by the same code whichever thread takes
    // its row, and each place of the picture is written by one row only, so rows may run in
    // parallel and give the same picture bit for bit.
    const auto rows = [&](int first, int end) {
        for (int r = first; r < end; ++r) {
            const Ext dy = (r + 0.5L - n) * inv;
            const float dy2 = static_cast<float>(dy * dy);
            const int rb = w - 1 - r;
            bitmap::Dib::Pixel* top = bitmap.scanLine(r);
            bitmap::Dib::Pixel* bottom = bitmap.scanLine(rb);

            const int last = transposable ? r : n - 1;
            for (int c = 0; c <= last; ++c) {
                const Ext dx = (c + 0.5L - n) * inv;
                const std::uint32_t pixel = pixelAt(static_cast<float>(dx * dx + dy2));
                const int cr = w - 1 - c;
                top[c] = pixel;
                top[cr] = pixel;
                bottom[c] = pixel;
                bottom[cr] = pixel;
                if (transposable && c != r) {
                    bitmap::Dib::Pixel* left = bitmap.scanLine(c);
                    bitmap::Dib::Pixel* right = bitmap.scanLine(cr);
                    left[r] = pixel;
                    left[rb] = pixel;
                    right[r] = pixel;
                    right[rb] = pixel;
                }
            }
        }
    };

    threads = std::clamp(threads, 1, n);
    if (threads == 1) {
        rows(0, n);
        return;
    }
    // Equal work per thread: a triangle's row r has r + 1 pixels, so its k-th share ends at
    // n * sqrt(k / threads); a whole quadrant's rows are all alike.
    std::vector<int> bounds(threads + 1, n);
    bounds[0] = 0;
    for (int k = 1; k < threads; ++k) {
        const double share = static_cast<double>(k) / threads;
        bounds[k] = static_cast<int>(n * (transposable ? std::sqrt(share) : share));
    }
    std::vector<std::jthread> workers;
    for (int k = 1; k < threads; ++k)
        workers.emplace_back(rows, bounds[k], bounds[k + 1]);
    rows(bounds[0], bounds[1]);
}

}  // namespace vexil::glowsmith
