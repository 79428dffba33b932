#pragma once

// A colour channel's modulation of a texel channel, round(t * k / 255), in two vector steps
// instead of three. The texel byte t is widened to 16 bits with `offset` as its high byte (free:
// the widening interleaves it with a constant instead of zero), multiplied by `multiplier`
// keeping the high 16 bits, and `bias` (the part that came from the offset) is taken off:
//
//     round(t * k / 255) == (((t + 256 * offset) * multiplier) >> 16) - bias    for every t
//
// The offset carries the rounding that would otherwise take an addition of its own. No one
// formula gives such a triple for every k, so a search finds one for each k, once per process
// (a few milliseconds, at the first modulated draw); every k has one.

#include <array>
#include <cstdint>

namespace vexil::d3d::raster {

struct ModulationStep {
    std::uint16_t multiplier = 0;
    std::uint16_t bias = 0;
    std::uint8_t offset = 0;
};

// The step for every k, found on first use.
const std::array<ModulationStep, 256>& modulationSteps();

}  // namespace vexil::d3d::raster
