#pragma once

#include <string>

namespace vexil::d3d {

// Records why the current D3DX call fails (empty: it succeeds); read with lastD3DXError().
void setD3DXError(std::string reason);

}  // namespace vexil::d3d
