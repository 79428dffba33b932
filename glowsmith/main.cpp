#include "Form1.h"

#include <vexil/app/application.h>
#include <vexil/app/display_check.h>
#include <vexil/app/qt_dialogs.h>

int main(int argc, char** argv)
{
    if (!vexil::app::ensureDisplay("GlowSmith", argc, argv))
        return vexil::app::noDisplayExitCode;
    vexil::app::Application& application = vexil::app::Application::instance();
    application.initialize(argc, argv);
    int result = 0;
    {
        vexil::app::QtSaveFileDialog saveDialog;
        vexil::app::QtColorDialog colorDialog;
        vexil::app::QtClipboard clipboard;
        vexil::glowsmith::TForm1 form({saveDialog, colorDialog, clipboard});
        form.show();
        result = application.run();
    }
    application.shutdown();
    return result;
}
