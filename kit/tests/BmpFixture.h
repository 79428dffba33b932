#pragma once

// The kit's name for the shared BMP builder, kept while the viewer's tests still include it.

#include <vexil/testing/bmp_builder.h>

namespace kittest {

using vexil::testing::makeBmp;

}  // namespace kittest
