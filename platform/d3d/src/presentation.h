#pragma once

// Moving pixels between the device and the windows of the desktop.

#include "pixel_buffer.h"

#include <vexil/d3d/present_target.h>

namespace vexil::d3d {

// Hands a copy of the buffer to a live window. D3DERR_INVALIDCALL for a window that does not exist.
HRESULT presentTo(const PixelBuffer& backBuffer, HWND window);

// Paints the desktop into an A8R8G8B8 buffer: opaque black, then every window's last frame at its
// client origin, stretched over its client area, later windows on top.
void composeDesktop(PixelBuffer& desktop);

}  // namespace vexil::d3d
