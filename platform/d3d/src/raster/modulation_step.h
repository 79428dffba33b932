#pragma once

// A colour channel's modulation of a texel channel, round(t * k / 255), in two vector steps
// instead of three. The texel byte t is widened to 16 bits with 0x80 as its high byte (free: the
// widening interleaves it with a constant instead of zero), multiplied by a multiplier chosen for
// k keeping the high 16 bits, and what the high byte added is taken off:
//
//     round(t * k / 255) == (((t + 0x8000) * multiplier) >> 16) - (multiplier >> 1)
//
// for every t. The high byte carries the rounding that would otherwise take an addition of its
// own. No one formula gives the multiplier for every k (it lies within 2 of 257 * k), so a
// search finds one for each k, once per process at the first modulated draw; every k has one.

#include <array>
#include <cstdint>

namespace vexil::d3d::raster {

inline constexpr std::uint32_t kModulationWiden = 0x8000;

// The multiplier for every k, found on first use.
const std::array<std::uint16_t, 256>& modulationMultipliers();

// For an alpha modulation k, round(a * k / 255) for every texel alpha a, repeated in the four
// 16-bit lanes of a pixel's widened channels. Built for each k at its first use.
const std::array<std::uint64_t, 256>& modulatedAlphaLanes(std::uint32_t k);

}  // namespace vexil::d3d::raster
