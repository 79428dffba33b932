#pragma once

// AdapterSheet's command line, read the same way by the Linux and the Windows program (which has
// no Qt): --help, --version, --output FILE|-, --json. Arguments are UTF-8 on Windows (converted
// from the system's UTF-16 command line) and the bytes as given on Linux.

#include "report_driver.h"

#include <optional>
#include <span>
#include <string>

namespace vexil::adaptersheet {

// The exit code of a command line that cannot be read.
inline constexpr int badArgumentsExitCode = 2;

// How --help writes a negative exit code: as a Linux shell shows it (256 plus the code, the code
// in brackets), or as Windows returns it.
enum class ExitCodeForm { linuxStatus, windowsCode };

struct CommandLineOutcome {
    // Set: the program prints `out` to standard output and `err` to standard error and ends with
    // this code (0 after --help or --version, badArgumentsExitCode for a bad argument). Empty: it
    // runs with `request`.
    std::optional<int> exitCode;
    std::string out;
    std::string err;
    ReportRequest request;
};

// `arguments` are the program's arguments after its own name.
CommandLineOutcome readCommandLine(std::span<const std::string> arguments, ExitCodeForm form);

std::string helpText(ExitCodeForm form);

}  // namespace vexil::adaptersheet
