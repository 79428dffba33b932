#pragma once

// The flare computation: a square grey-level glow inside the inscribed circle, the background
// colour outside it. Independent of any window, so tests and benchmarks call it directly.

#include <vexil/bitmap/dib.h>

#include <cstdint>
#include <memory>

namespace vexil::glowsmith {

struct FlareInputs {
    int size = 256;  // the window: 64, 128, 256 or 512; the command line: even, 4 .. 16384
    int p1 = 1;      // inner shape parameter, 1 .. 200
    int p2 = 30;     // outer shape parameter, 1 .. 200
    bool invert = false;
    std::uint32_t background = 0;  // app::Color's value, resolved: red in the lowest byte
};

// The size-independent part: exponents and the normalisation found by the 1000-sample search.
struct FlareProfile {
    float a = 0;         // inner exponent (p1 / 30)^2
    float b = 0;         // outer exponent (p2 / 30)^2
    float m = 0;         // largest sampled profile value
    float s = 0;         // scale 0.99 / m
    int peakSample = 0;  // the sample index at which m was found
};

FlareProfile flareProfile(int p1, int p2);

// The grey level 0 .. 255 (before inversion) of a pixel at squared distance d2, 0 < d2 < 1.
int flareLevel(float d2, const FlareProfile& profile);

// The background colour value as a pixel: red in bits 16-23, green 8-15, blue 0-7.
std::uint32_t backgroundPixel(std::uint32_t color);

// How many threads a picture of this size is computed on: every core the process may use from
// 1024 pixels, one below.
int flareThreads(int size);

// The pixels of one picture, the whole or a band of rows at a time, the same bit for bit however
// they are computed and shared out among threads.
class FlareRows {
public:
    explicit FlareRows(const FlareInputs& inputs);

    int size() const { return size_; }

    // Rows [first, first + count) of the picture into `pixels`: count rows of size() pixels, top
    // row first. Each row is computed from its own distances: for a picture too large to hold.
    void compute(int first, int count, std::uint32_t* pixels, int threads) const;
    // The whole picture into `pixels`, size() x size(): each distance of the quadrant's lower
    // triangle evaluated once, in blocks, and written to its eight places.
    void computeAll(std::uint32_t* pixels, int threads) const;

private:
    struct Geometry;

    float distance(int row, int column) const;
    std::uint32_t pixelAt(float d2) const;

    int size_;
    int half_;
    bool invert_;
    std::uint32_t background_;
    FlareProfile profile_;
    std::shared_ptr<const Geometry> geometry_;
};

// Resizes `bitmap` to size x size and overwrites every pixel, on flareThreads(size) threads.
void GenerateFlare(const FlareInputs& inputs, bitmap::Dib& bitmap);
// The same on `threads` threads; 1: on the calling thread alone.
void GenerateFlare(const FlareInputs& inputs, bitmap::Dib& bitmap, int threads);

}  // namespace vexil::glowsmith
