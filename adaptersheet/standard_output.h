#pragma once

#include <string>

namespace vexil::adaptersheet {

// True when `path` names the file that standard output is: "/dev/stdout", "/proc/self/fd/1", the
// terminal or file it was redirected to. Writing there as a file would put the console's
// messages into the document, or empty it under the shell's feet.
bool namesStandardOutput(const std::string& path);

}  // namespace vexil::adaptersheet
