#pragma once

// VexilInstaller from a script: `VexilInstaller (--preview | --apply) [--prefix DIR]
// [--kit-folder DIR] [--headers-folder DIR] [--copy-libraries] [--yes]` runs the window's
// "Preview!" or "Go!" without a window or a display: the log on standard output, messages on
// standard error. The settings file is read, never written.

#include "services.h"

#include <vexil/app/command_line.h>

#include <cstdio>
#include <functional>
#include <optional>

namespace vexil::installer {

enum ScriptExitCode : int {
    scriptDone = 0,
    scriptFailed = 1,  // the folder check, or a registry that cannot be read or written
    scriptWineRunning = 3,
    scriptNotConfirmed = 4,
    scriptBusy = 5,        // another run is working on this prefix
    scriptIncomplete = 6,  // done, but a package file or a library could not be moved or copied
};

void declareScriptOptions(app::CommandLine& commandLine);

// The terminal a confirmation is asked on; tests give their own.
struct ScriptConsole {
    std::FILE* log = stdout;
    std::FILE* messages = stderr;
    // Whether a person can answer; nullopt: there is nobody to ask.
    std::function<std::optional<bool>(const std::string& question)> ask;
};
ScriptConsole terminalConsole();

// With --preview or --apply: the run, and its exit code. Without: nullopt, and the window opens
// (a run option alone is refused). `servicesFor` gives the services for the prefix chosen with
// --prefix (empty: the usual one).
std::optional<int> runFromCommandLine(const app::CommandLine& commandLine,
                                      const std::function<Services(const std::filesystem::path& prefix)>& servicesFor,
                                      const ScriptConsole& console);

}  // namespace vexil::installer
