#include "flare.h"

#include <vexil/app/color.h>
#include <vexil/threads/usable_cores.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <system_error>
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

// Small pictures take less time than starting a thread.
constexpr int parallelFrom = 1024;

// The side of the square blocks in which the whole picture is computed: the block and its mirror
// across the diagonal stay in the cache while they are written to their eight places, and each
// row of the picture they touch (a page of its own in a large one) takes many pixels at once; a
// quadrant holds 32 blocks a side up to a half-width of 8192, about 35 blocks a thread on 15
// cores, so that the last blocks to finish leave the other threads little time idle.
int blockSide(int half)
{
    return std::clamp(half / 32, 32, 256);
}

// Runs work(0, worker), work(1, worker), ... work(count - 1, worker) on up to `threads` threads,
// each index once; `worker` (0 .. threads - 1) tells the threads apart. Where the system starts
// no more threads, the ones there are (the calling thread at least) do it all.
void runShared(int count, int threads, const std::function<void(int index, int worker)>& work)
{
    std::atomic<int> next{0};
    const auto worker = [&](int id) {
        for (int i = next++; i < count; i = next++)
            work(i, id);
    };
    std::vector<std::jthread> helpers;
    for (int k = 1; k < std::min(threads, count); ++k) {
        try {
            helpers.emplace_back(worker, k);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker(0);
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

int flareThreads(int size)
{
    return size >= parallelFrom ? threads::usableCores() : 1;
}

// What every pixel of one picture needs: for each quadrant index k, dx² of column k in extended
// precision (dx = (k + 0.5 - N) * inv) and dy² of row k as the stored float.
struct FlareRows::Geometry {
    std::vector<Ext> dx2;
    std::vector<float> dy2;
};

FlareRows::FlareRows(const FlareInputs& inputs)
    : size_(inputs.size),
      half_(inputs.size / 2),
      invert_(inputs.invert),
      background_(backgroundPixel(inputs.background)),
      profile_(flareProfile(inputs.p1, inputs.p2))
{
    auto geometry = std::make_shared<Geometry>();
    if (half_ > 0) {
        const float inv = static_cast<float>(1.0L / half_);
        geometry->dx2.resize(static_cast<std::size_t>(half_));
        geometry->dy2.resize(static_cast<std::size_t>(half_));
        for (int k = 0; k < half_; ++k) {
            const Ext offset = (k + 0.5L - half_) * inv;
            geometry->dx2[static_cast<std::size_t>(k)] = offset * offset;
            geometry->dy2[static_cast<std::size_t>(k)] = static_cast<float>(offset * offset);
        }
    }
    geometry_ = std::move(geometry);
}

// d² of the quadrant's pixel at (row, column): dx² + dy², rounded once to the stored float.
float FlareRows::distance(int row, int column) const
{
    return static_cast<float>(geometry_->dx2[static_cast<std::size_t>(column)] +
                              geometry_->dy2[static_cast<std::size_t>(row)]);
}

std::uint32_t FlareRows::pixelAt(float d2) const
{
    if (d2 >= 1.0f)
        return background_;
    int level = flareLevel(d2, profile_);
    if (invert_)
        level = 255 - level;
    return static_cast<std::uint32_t>(level) * 0x010101u;
}

void FlareRows::compute(int first, int count, std::uint32_t* pixels, int threads) const
{
    const int w = size_;
    const int n = half_;
    const auto rowOf = [&](int i) { return pixels + static_cast<std::size_t>(i) * static_cast<std::size_t>(w); };
    // A row whose mirror below the centre is in the band too is copied from it afterwards.
    const auto mirroredInBand = [&](int i) {
        const int mirror = w - 1 - (first + i) - first;
        return first + i >= n && mirror >= 0 && mirror < i;
    };
    runShared(count, threads, [&](int i, int) {
        if (mirroredInBand(i))
            return;
        const int y = first + i;
        const int r = y < n ? y : w - 1 - y;
        std::uint32_t* row = rowOf(i);
        for (int c = 0; c < n; ++c) {
            const std::uint32_t pixel = pixelAt(distance(r, c));
            row[c] = pixel;
            row[w - 1 - c] = pixel;
        }
    });
    for (int i = 0; i < count; ++i) {
        if (mirroredInBand(i))
            std::memcpy(rowOf(i), rowOf(w - 1 - (first + i) - first),
                        static_cast<std::size_t>(w) * sizeof(std::uint32_t));
    }
}

void FlareRows::computeAll(std::uint32_t* pixels, int threads) const
{
    const int w = size_;
    const int n = half_;
    const int side = std::min(blockSide(n), n);
    const int blocks = (n + side - 1) / side;
    // The blocks of the quadrant's lower triangle, the diagonal's included. Those near the
    // centre, all inside the circle, cost the most: first, so the cheap ones even out the
    // threads' shares at the end.
    std::vector<std::pair<int, int>> lower;
    for (int br = blocks - 1; br >= 0; --br)
        for (int bc = br; bc >= 0; --bc)
            lower.emplace_back(br, bc);
    const int workers = std::clamp(threads, 1, static_cast<int>(lower.size()));
    const std::size_t tileSize = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    std::vector<std::uint32_t> tiles(2 * tileSize * static_cast<std::size_t>(workers));

    // Writes rows [y0, y0 + rows) x columns [x0, x0 + columns) of the quadrant, held in `tile`
    // (rows of `side`), to their four places in the picture.
    const auto place = [&](const std::uint32_t* tile, int y0, int rows, int x0, int columns) {
        for (int i = 0; i < rows; ++i) {
            const std::uint32_t* from = tile + static_cast<std::size_t>(i) * static_cast<std::size_t>(side);
            for (const int y : {y0 + i, w - 1 - y0 - i}) {
                std::uint32_t* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
                std::memcpy(row + x0, from, static_cast<std::size_t>(columns) * sizeof(std::uint32_t));
                std::uint32_t* mirrored = row + (w - 1 - x0);
                for (int j = 0; j < columns; ++j)
                    mirrored[-j] = from[j];
            }
        }
    };

    // A pixel (r, c) below the diagonal and its mirror (c, r) lie at the same distance, but the
    // two sums are rounded after different terms: where they differ in the last bit, the mirror
    // is evaluated on its own, so the picture is the one the definition gives, bit for bit.
    runShared(static_cast<int>(lower.size()), workers, [&](int index, int worker) {
        const auto [br, bc] = lower[static_cast<std::size_t>(index)];
        const int y0 = br * side, x0 = bc * side;
        const int rows = std::min(side, n - y0), columns = std::min(side, n - x0);
        std::uint32_t* below = tiles.data() + 2 * tileSize * static_cast<std::size_t>(worker);  // (y0 + i, x0 + j)
        std::uint32_t* above = below + tileSize;                                                // (x0 + j, y0 + i)
        const bool diagonal = br == bc;
        std::uint32_t* mirrors = diagonal ? below : above;
        for (int i = 0; i < rows; ++i) {
            const int r = y0 + i;
            const int last = diagonal ? i : columns - 1;
            for (int j = 0; j <= last; ++j) {
                const int c = x0 + j;
                const float d2 = distance(r, c);
                const std::uint32_t pixel = pixelAt(d2);
                below[i * side + j] = pixel;
                const float mirrored = distance(c, r);
                mirrors[j * side + i] = mirrored == d2 ? pixel : pixelAt(mirrored);
            }
        }
        place(below, y0, rows, x0, columns);
        if (!diagonal)
            place(above, x0, columns, y0, rows);
    });
}

void GenerateFlare(const FlareInputs& inputs, bitmap::Dib& bitmap)
{
    GenerateFlare(inputs, bitmap, flareThreads(inputs.size));
}

void GenerateFlare(const FlareInputs& inputs, bitmap::Dib& bitmap, int threads)
{
    bitmap.setWidth(inputs.size);
    bitmap.setHeight(bitmap.width());
    if (bitmap.width() / 2 == 0)
        return;
    FlareInputs sized = inputs;
    sized.size = bitmap.width();
    FlareRows(sized).computeAll(bitmap.pixels().data(), std::max(threads, 1));
}

}  // namespace vexil::glowsmith
