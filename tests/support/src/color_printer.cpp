/*
 * Prints a Color for GoogleTest as eight hexadecimal digits: value 255 gives Color(0x000000FF).
 */
#include <vexil/testing/color_printer.h>

#include <cstdio>
#include <ostream>

namespace vexil::app {

void PrintTo(Color color, std::ostream* out)
{
    char text[24];
    std::snprintf(text, sizeof text, "Color(0x%08X)", static_cast<unsigned>(color.value()));
    *out << text;
}

}  // namespace vexil::app
