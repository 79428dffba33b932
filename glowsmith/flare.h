#pragma once

// The flare computation: a square grey-level glow inside the inscribed circle, the background
// colour outside it. Independent of any window, so tests and benchmarks call it directly.

#include <vexil/bitmap/dib.h>

#include <cstdint>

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

// Resizes `bitmap` to size x size and overwrites every pixel. Large pictures are computed on every
// core, their rows shared out; the picture is the same bit for bit.
void GenerateFlare(const FlareInputs& inputs, bitmap::Dib& bitmap);
// The same on `threads` threads; 1: on the calling thread alone.
void GenerateFlare(const FlareInputs& inputs, bitmap::Dib& bitmap, int threads);

}  // namespace vexil::glowsmith
