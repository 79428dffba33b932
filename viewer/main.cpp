#include "Form1.h"
#include "command_options.h"

#include <vexil/app/clock.h>
#include <vexil/app/run_window.h>
#include <vexil/d3d/direct3d_api.h>

namespace {

std::unique_ptr<QWidget> makeWindow(vexil::app::Desktop& desktop, const vexil::app::CommandLine& commandLine)
{
    // Read once more: the run without a window has refused every bad value already.
    const vexil::viewer::ViewerOptions options = vexil::viewer::readViewerOptions(commandLine).options;
    vexil::viewer::Services services{desktop.openDialog,        desktop.colorDialog,
                                     desktop.saveDialog,        vexil::d3d::softwareDirect3D(),
                                     vexil::app::systemClock(), vexil::viewer::startFileOf(options)};
    services.startSheetShown = [options](vexil::viewer::TForm1& form) { applyOnStartSheet(form, options); };
    auto form = std::make_unique<vexil::viewer::TForm1>(services);
    applyBeforeStart(*form, options);
    return form;
}

}  // namespace

int main(int argc, char** argv)
{
    vexil::app::CommandLine commandLine("VexilAnimationViewer", "Plays the frames of a sprite sheet as an animation.");
    // One sheet may be named, as a file manager's "Open with" does, with the window's settings.
    vexil::viewer::declareViewerOptions(commandLine);
    return vexil::app::runWindow({commandLine, vexil::viewer::runViewerCommandLine, makeWindow}, argc, argv);
}
