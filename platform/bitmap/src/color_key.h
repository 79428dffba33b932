#pragma once

#include <cstdint>

namespace vexil::bitmap::detail {

// Pixels of exactly `key` become transparent black. A branch-free select, so the loop vectorises.
inline void applyColorKey(std::uint32_t* row, int width, std::uint32_t key)
{
    for (int x = 0; x < width; ++x) {
        row[x] = row[x] == key ? 0u : row[x];
    }
}

}  // namespace vexil::bitmap::detail
