// AdapterSheet for Windows: the same run and the same options as on Linux, asking the system's own
// Direct3D 8 (d3d8.dll) about every display adapter. The arguments are read from the system's
// UTF-16 command line, so a file name in any script or language arrives whole.

#include "report_driver.h"
#include "sheet_command_line.h"

#include <vexil/d3d/system_direct3d.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.pop_back();  // the terminator
    return bytes;
}

// The arguments after the program's name, in UTF-8; none when the system cannot split them.
std::optional<std::vector<std::string>> commandLineArguments()
{
    int count = 0;
    wchar_t** list = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!list)
        return std::nullopt;
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8(list[i]));
    ::LocalFree(list);
    return arguments;
}

}  // namespace

int main()
{
    using namespace vexil::adaptersheet;
    const std::optional<std::vector<std::string>> arguments = commandLineArguments();
    if (!arguments) {
        std::fputs("AdapterSheet: the command line could not be read.\n", stderr);
        return badArgumentsExitCode;
    }
    const CommandLineOutcome commandLine = readCommandLine(*arguments, ExitCodeForm::windowsCode);
    if (commandLine.exitCode) {
        std::fputs(commandLine.out.c_str(), stdout);
        std::fputs(commandLine.err.c_str(), stderr);
        return *commandLine.exitCode;
    }
    const ReportRequest& request = commandLine.request;

    // The console texts are plain ASCII (a file name aside, in UTF-8), and the run-time writes each
    // "\n" as CR LF. A document on standard output goes there byte for byte, the HTML with its own
    // CR LF and the JSON as on Linux, and the messages go to standard error.
    if (request.output == "-")
        ::_setmode(::_fileno(stdout), _O_BINARY);
    std::ostream& console = request.output == "-" ? std::cerr : std::cout;
    return runAdapterSheet(console, vexil::d3d::systemDirect3D(), request, &std::cout);
}
