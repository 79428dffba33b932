#pragma once

// A windowed program started without a display would stop inside Qt's platform plugin with an
// abort and a page of advice. Its main() asks first, before the application object is created,
// and ends with one clear line instead.

#include <functional>
#include <string>
#include <string_view>

namespace vexil::app {

// Reads one environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Whether Qt can be expected to find a display. A platform chosen on the command line
// ("-platform name") or in QT_QPA_PLATFORM is trusted as it is (offscreen, vnc, ...); otherwise
// DISPLAY or WAYLAND_DISPLAY must be set and not empty.
bool displayAvailable(int argc, const char* const* argv, const EnvironmentLookup& lookup);

// The line a program without a display prints.
std::string noDisplayMessage(std::string_view program);

// For main(): true when there is a display; otherwise prints noDisplayMessage(program) to stderr
// and returns false, and main() returns noDisplayExitCode.
bool ensureDisplay(std::string_view program, int argc, const char* const* argv);
inline constexpr int noDisplayExitCode = 1;

}  // namespace vexil::app
