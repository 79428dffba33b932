#include "Form1.h"

#include <vexil/app/application.h>
#include <vexil/app/display_check.h>
#include <vexil/app/qt_dialogs.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (!vexil::app::ensureDisplay("VexilAnimationViewer", argc, argv))
        return vexil::app::noDisplayExitCode;
    vexil::app::Application& application = vexil::app::Application::instance();
    // Qt takes its own options (-platform, -style, ...) out of argc and argv here.
    application.initialize(argc, argv);
    // One sheet may be named, as a file manager's "Open with" does.
    if (argc > 2) {
        std::fputs("Usage: VexilAnimationViewer [FILE]\n", stderr);
        application.shutdown();
        return 2;
    }
    application.setTitle("VexilAnimationViewer");
    int result = 0;
    {
        vexil::app::QtOpenFileDialog openDialog;
        vexil::app::QtColorDialog colorDialog;
        vexil::viewer::TForm1 form(
            {openDialog, colorDialog, nullptr, argc == 2 ? std::string(argv[1]) : std::string()});
        form.show();
        result = application.run();
    }
    application.shutdown();
    return result;
}
