#pragma once

// Moving pixels between the device and the windows of the desktop.

#include "pixel_buffer.h"

#include <vexil/d3d/present_target.h>

namespace vexil::d3d {

// Hands a copy of the buffer to a live window. D3DERR_INVALIDCALL for a window that does not exist.
HRESULT presentTo(PixelBuffer& backBuffer, HWND window);

// Paints the desktop into an A8R8G8B8 buffer: opaque black, then every window that has shown a
// frame, later windows on top: its client area in its background colour, the frame unscaled at
// the client origin and clipped to the client area.
void composeDesktop(PixelBuffer& desktop);

}  // namespace vexil::d3d
