#pragma once

#include <vexil/d3d/types.h>

namespace vexil::kit {

// The kit's colours from four components: A * 2^24 + R * 2^16 + G * 2^8 + B, as plain arithmetic.
constexpr D3DCOLOR packColor(int R, int G, int B, int A)
{
    return DWORD(A) * 0x1000000u + DWORD(R) * 0x10000u + DWORD(G) * 0x100u + DWORD(B);
}

}  // namespace vexil::kit
