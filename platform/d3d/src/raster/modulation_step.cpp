#include "modulation_step.h"

#include "blend.h"

#include <cstdlib>
#include <mutex>

namespace vexil::d3d::raster {

namespace {

bool modulates(std::uint32_t k, std::uint32_t multiplier)
{
    const std::uint32_t bias = multiplier >> 1;
    for (std::uint32_t t = 0; t < 256; ++t) {
        if ((((t + kModulationWiden) * multiplier) >> 16) - bias != (t * k + 127) / 255)
            return false;
    }
    return true;
}

// The multiplier nearest 257 * k that works, looking outwards from it.
std::uint16_t findMultiplier(std::uint32_t k)
{
    const int centre = int(257 * k);
    for (int distance = 0; distance <= 256; ++distance) {
        for (const int multiplier : {centre - distance, centre + distance}) {
            if (multiplier >= 0 && multiplier <= 0xFFFF && modulates(k, std::uint32_t(multiplier)))
                return std::uint16_t(multiplier);
        }
    }
    // Not reached: every k has a multiplier, which the tests check for each.
    std::abort();
}

}  // namespace

const std::array<std::uint16_t, 256>& modulationMultipliers()
{
    static const std::array<std::uint16_t, 256> multipliers = [] {
        std::array<std::uint16_t, 256> found{};
        for (std::uint32_t k = 0; k < 256; ++k)
            found[k] = findMultiplier(k);
        return found;
    }();
    return multipliers;
}

const std::array<std::uint64_t, 256>& modulatedAlphaLanes(std::uint32_t k)
{
    // Zero-filled storage: only the pages of the k values in use are ever touched.
    static std::array<std::array<std::uint64_t, 256>, 256> tables;
    static std::once_flag built[256];
    k &= 0xFF;
    std::call_once(built[k], [k] {
        for (std::uint32_t a = 0; a < 256; ++a)
            tables[k][a] = std::uint64_t(div255(a * k)) * 0x0001000100010001u;
    });
    return tables[k];
}

}  // namespace vexil::d3d::raster
