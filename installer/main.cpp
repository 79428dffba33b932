/*
 * Starts the installer in a window or as a console run. Both ways get their services from
 * programServices, but they learn the program file's path differently, and only the console run
 * passes a prefix on.
 */
#include "frmMain.h"
#include "script_run.h"
#include "services.h"

#include <vexil/app/run_window.h>

#include <QCoreApplication>

namespace {

std::unique_ptr<QWidget> makeWindow(vexil::app::Desktop&, const vexil::app::CommandLine&)
{
    // applicationFilePath needs the application object, which has to exist before any widget is
    // made.
    return std::make_unique<vexil::installer::TfrmMain>(
        vexil::installer::programServices(QCoreApplication::applicationFilePath().toStdString()));
}

std::optional<int> runHeadless(const vexil::app::CommandLine& commandLine)
{
    // No application object yet: the program file as the system names it.
    const std::filesystem::path programFile = std::filesystem::read_symlink("/proc/self/exe");
    // The lambda borrows programFile, which outlives this call.
    return vexil::installer::runFromCommandLine(
        commandLine,
        [&](const std::filesystem::path& prefix) { return vexil::installer::programServices(programFile, prefix); },
        vexil::installer::terminalConsole());
}

}  // namespace

int main(int argc, char** argv)
{
    vexil::app::CommandLine commandLine(
        "VexilInstaller",
        "Prepares the Delphi versions of a Wine prefix for the Vexil components: in its window, or "
        "with --preview or --apply without one.");
    vexil::installer::declareScriptOptions(commandLine);
    return vexil::app::runWindow({commandLine, runHeadless, makeWindow}, argc, argv);
}
