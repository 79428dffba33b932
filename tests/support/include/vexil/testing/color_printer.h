#pragma once

// GoogleTest prints a colour in failures as its value in hex. Declared in the colour's own
// namespace, where GoogleTest looks for it.

#include <vexil/app/color.h>

#include <iosfwd>

namespace vexil::app {

void PrintTo(Color color, std::ostream* out);

}  // namespace vexil::app
