#pragma once

// Little-endian fields of file headers. Callers check the bounds first.

#include <cstdint>

namespace vexil::bitmap::detail {

inline std::uint16_t readU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t readU32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline std::int32_t readS32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(readU32(p));
}

}  // namespace vexil::bitmap::detail
