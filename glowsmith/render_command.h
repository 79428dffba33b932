#pragma once

// GlowSmith from a script: `GlowSmith --output FILE [--size W] [--p1 N] [--p2 N] [--invert]
// [--background COLOUR] [--alpha [--colour COLOUR]]` writes the picture the window would show for
// the same settings, without a window or a display.

#include <vexil/app/command_line.h>

#include <optional>

namespace vexil::glowsmith {

// The largest side the command line renders; the window keeps its four sizes.
inline constexpr int maxRenderSize = 16384;

// Exit code of a render whose file could not be written.
inline constexpr int renderFailedExitCode = 1;

// Declares the render options on GlowSmith's command line.
void declareRenderOptions(app::CommandLine& commandLine);

// With --output: renders, writes the file and returns the exit code. Without: nullopt, and the
// window opens (a render option without --output is refused).
std::optional<int> renderFromCommandLine(const app::CommandLine& commandLine);

}  // namespace vexil::glowsmith
