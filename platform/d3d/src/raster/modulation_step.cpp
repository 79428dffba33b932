#include "modulation_step.h"

#include <algorithm>
#include <cstdlib>

namespace vexil::d3d::raster {

namespace {

constexpr std::uint32_t kNoMultiplier = 0x10000;

// The least multiplier that gives the rounded product for k with this offset and bias, or
// kNoMultiplier: each t bounds it to [want * 65536 / x, (want + 1) * 65536 / x). The bias and the
// large t bound it most, so they come first and a search gives up early.
std::uint32_t stepMultiplier(std::uint32_t k, std::uint32_t offset, std::uint32_t bias)
{
    std::uint64_t low = 0, high = 0xFFFF;
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t t = i == 0 ? 0 : 256 - i;
        const std::uint64_t x = t + 256 * offset;
        const std::uint64_t want = (t * k + 127) / 255 + bias;
        if (x == 0) {
            if (want != 0)
                return kNoMultiplier;
            continue;
        }
        low = std::max(low, (want * 65536 + x - 1) / x);
        high = std::min(high, ((want + 1) * 65536 - 1) / x);
        if (low > high)
            return kNoMultiplier;
    }
    return std::uint32_t(low);
}

ModulationStep findStep(std::uint32_t k)
{
    for (std::uint32_t offset = 0; offset < 256; ++offset) {
        // The multiplier is close to 257 * k, so the offset adds about offset * k * 257 / 256.
        const std::uint32_t estimate = offset * k * 257 / 256;
        for (std::uint32_t bias = estimate > 2 ? estimate - 2 : 0; bias <= estimate + 2; ++bias) {
            const std::uint32_t multiplier = stepMultiplier(k, offset, bias);
            if (multiplier != kNoMultiplier && bias <= 0xFFFF)
                return {std::uint16_t(multiplier), std::uint16_t(bias), std::uint8_t(offset)};
        }
    }
    // Not reached: every k has a step, which the tests check for each.
    std::abort();
}

}  // namespace

const std::array<ModulationStep, 256>& modulationSteps()
{
    static const std::array<ModulationStep, 256> steps = [] {
        std::array<ModulationStep, 256> found{};
        for (std::uint32_t k = 0; k < 256; ++k)
            found[k] = findStep(k);
        return found;
    }();
    return steps;
}

}  // namespace vexil::d3d::raster
