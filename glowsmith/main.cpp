/*
 * Starts GlowSmith: the render options are declared first, then runWindow gets the command line,
 * the handler that can render without a window, and the factory that builds the form from the
 * desktop's dialogs and clipboard.
 */
#include "Form1.h"
#include "render_command.h"

#include <vexil/app/run_window.h>

namespace {

std::unique_ptr<QWidget> makeWindow(vexil::app::Desktop& desktop, const vexil::app::CommandLine&)
{
    return std::make_unique<vexil::glowsmith::TForm1>(
        vexil::glowsmith::Services{desktop.saveDialog, desktop.colorDialog, desktop.clipboard});
}

}  // namespace

int main(int argc, char** argv)
{
    vexil::app::CommandLine commandLine(
        "GlowSmith", "Makes a round glow (a flare) for games: in its window, or with --output without one.");
    vexil::glowsmith::declareRenderOptions(commandLine);
    return vexil::app::runWindow({commandLine, vexil::glowsmith::renderFromCommandLine, makeWindow}, argc, argv);
}
