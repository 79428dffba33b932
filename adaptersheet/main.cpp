// AdapterSheet: writes the identity and HAL capabilities of every display adapter into
// "DeviceCaps.html" in the current directory, or where --output says, as HTML or JSON.

#include "report_driver.h"
#include "report_json.h"
#include "standard_output.h"

#include <vexil/app/command_line.h>

#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace vexil::adaptersheet;
    vexil::app::CommandLine commandLine(
        "AdapterSheet", "Writes the identity and capabilities of every display adapter (Direct3D 8 HAL) as a report.");
    commandLine.addOption(
        {"output", "Write the report to FILE instead of DeviceCaps.html; - for standard output.", "FILE"});
    commandLine.addOption({"json", "Write the records as one JSON document (to standard output without --output)."});
    commandLine.addExitCode(exitReportWritten, "the report was written");
    commandLine.addExitCode(vexil::app::badArgumentsExitCode, "a bad option or value");
    commandLine.addExitCode(256 + exitNoDirect3D, "no Direct3D object (-1)");
    commandLine.addExitCode(256 + exitCapsFailed, "the capabilities of an adapter could not be read (-2)");
    commandLine.addExitCode(256 + exitIdentifierFailed, "the identity of an adapter could not be read (-3)");
    commandLine.addExitCode(256 + exitReportNotWritten, "the report could not be written (-4)");
    if (const std::optional<int> exitCode = commandLine.parse(argc, argv))
        return *exitCode;

    ReportRequest request;
    request.json = commandLine.isSet("json") ? reportJson : nullptr;
    if (commandLine.isSet("output")) {
        const QString output = commandLine.value("output");
        if (output.isEmpty())
            return commandLine.refuse("Bad value '' for --output: give a file name, or - for standard output.");
        request.output = commandLine.pathValue("output");
        request.chosenOutput = true;
        // Standard output by another name is standard output: the messages go elsewhere.
        if (request.output != "-" && namesStandardOutput(request.output))
            request.output = "-";
    } else if (request.json) {
        request.output = "-";
    }

    // Standard output may be a pipe that nobody reads any more; the report is written all the
    // same, and the exit code is the run's.
    std::signal(SIGPIPE, SIG_IGN);
    // A document on standard output is all that goes there; the messages go to standard error.
    std::ostream& console = request.output == "-" ? std::cerr : std::cout;
    return runAdapterSheet(console, vexil::d3d::softwareDirect3D(), request, &std::cout);
}
