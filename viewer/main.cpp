#include "Form1.h"

#include <vexil/app/application.h>
#include <vexil/app/qt_dialogs.h>

int main(int argc, char** argv)
{
    vexil::app::Application& application = vexil::app::Application::instance();
    application.initialize(argc, argv);
    application.setTitle("VexilAnimationViewer");
    int result = 0;
    {
        vexil::app::QtOpenFileDialog openDialog;
        vexil::app::QtColorDialog colorDialog;
        vexil::viewer::TForm1 form({openDialog, colorDialog});
        form.show();
        result = application.run();
    }
    application.shutdown();
    return result;
}
