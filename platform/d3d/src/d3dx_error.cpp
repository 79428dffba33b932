/*
 * Keeps one D3DX failure text per thread, so concurrent calls cannot overwrite each other's.
 */
#include "d3dx_error.h"

#include <vexil/d3d/d3dx8.h>

namespace vexil::d3d {

namespace {
thread_local std::string lastReason;
}

void setD3DXError(std::string reason)
{
    lastReason = std::move(reason);
}

std::string lastD3DXError()
{
    return lastReason;
}

}  // namespace vexil::d3d
