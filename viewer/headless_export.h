#pragma once

// `--export FILE`: the sheet loaded, its frames collected and encoded as the menu's export does,
// and written through the same atomic writer, with no window and no display.

#include "command_options.h"

namespace vexil::viewer {

// Writes the export and returns the exit code: 0, exportFailedExitCode with the reason on
// standard error, or badArgumentsExitCode (through `commandLine`) for a value that only the
// sheet shows to be wrong.
int exportWithoutWindow(const ViewerOptions& options, const app::CommandLine& commandLine);

}  // namespace vexil::viewer
