#include "form1.h"
#include "qt_dialogs.h"

#include <vexil/app/application.h>

int main(int argc, char** argv)
{
    vexil::app::Application& application = vexil::app::Application::instance();
    application.initialize(argc, argv);
    int result = 0;
    {
        vexil::glowsmith::QtSaveDialog saveDialog;
        vexil::glowsmith::QtColorDialog colorDialog;
        vexil::glowsmith::QtClipboard clipboard;
        vexil::glowsmith::TForm1 form({saveDialog, colorDialog, clipboard});
        form.show();
        result = application.run();
    }
    application.shutdown();
    return result;
}
