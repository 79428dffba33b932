// AdapterSheet: writes the identity and HAL capabilities of every display adapter into
// "DeviceCaps.html" in the current directory, or where --output says, as HTML or JSON.

#include "report_driver.h"
#include "sheet_command_line.h"
#include "standard_output.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace vexil::adaptersheet;
    // File names are the bytes as given, and messages name them with those bytes.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLineOutcome commandLine = readCommandLine(arguments, ExitCodeForm::linuxStatus);
    if (commandLine.exitCode) {
        std::fputs(commandLine.out.c_str(), stdout);
        std::fputs(commandLine.err.c_str(), stderr);
        return *commandLine.exitCode;
    }
    ReportRequest request = commandLine.request;
    // Standard output by another name is standard output: the messages go elsewhere.
    if (request.chosenOutput && request.output != "-" && namesStandardOutput(request.output))
        request.output = "-";

    // Standard output may be a pipe that nobody reads any more; the report is written all the
    // same, and the exit code is the run's.
    std::signal(SIGPIPE, SIG_IGN);
    // A document on standard output is all that goes there; the messages go to standard error.
    std::ostream& console = request.output == "-" ? std::cerr : std::cout;
    return runAdapterSheet(console, vexil::d3d::softwareDirect3D(), request, &std::cout);
}
