#pragma once

#include <vexil/bitmap/dib.h>

#include <QImage>

namespace vexil::glowsmith {

// A copy of the bitmap for the screen and the clipboard. The bitmap's fourth byte is 0, which is
// no transparency in a 32-bit bitmap; the copy makes every pixel opaque so no painter reads it as alpha.
QImage toQImage(const bitmap::Dib& dib);

}  // namespace vexil::glowsmith
