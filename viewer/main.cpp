#include "Form1.h"

#include <vexil/app/clock.h>
#include <vexil/app/path_text.h>
#include <vexil/app/run_window.h>
#include <vexil/d3d/direct3d_api.h>

namespace {

std::unique_ptr<QWidget> makeWindow(vexil::app::Desktop& desktop, const vexil::app::CommandLine& commandLine)
{
    const QStringList files = commandLine.positionalArguments();
    const std::string startFile = files.isEmpty() ? std::string() : vexil::app::encodePath(files[0]);
    return std::make_unique<vexil::viewer::TForm1>(
        vexil::viewer::Services{desktop.openDialog, desktop.colorDialog, desktop.saveDialog,
                                vexil::d3d::softwareDirect3D(), vexil::app::systemClock(), startFile});
}

}  // namespace

int main(int argc, char** argv)
{
    vexil::app::CommandLine commandLine("VexilAnimationViewer", "Plays the frames of a sprite sheet as an animation.");
    // One sheet may be named, as a file manager's "Open with" does.
    commandLine.addPositionalArgument("file", "The sprite sheet to show at start-up (otherwise the open dialog asks).",
                                      "[FILE]");
    commandLine.setMaxPositionalArguments(1);
    commandLine.addExitCode(0, "the window was closed");
    commandLine.addExitCode(vexil::app::noDisplayExitCode, "no display");
    commandLine.addExitCode(vexil::app::badArgumentsExitCode, "a bad option or value");
    return vexil::app::runWindow({commandLine, nullptr, makeWindow}, argc, argv);
}
