#pragma once

// Runs a built program as a user's shell would, for tests of its command line.

#include <filesystem>
#include <string>
#include <vector>

namespace vexil::testing {

struct ProgramRun {
    int code = -1;  // the exit code; -1 when it ended by a signal
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` in `folder`, with no display in its environment (DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM unset) and `input` on its standard input; waits for it.
ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, const std::string& input = {});

}  // namespace vexil::testing
