#include "Form1.h"

#include <vexil/app/application.h>

int main(int argc, char** argv)
{
    vexil::app::Application& application = vexil::app::Application::instance();
    application.initialize(argc, argv);
    application.setTitle("VexilAnimationViewer");
    int result = 0;
    {
        vexil::viewer::TForm1 form;
        form.show();
        result = application.run();
    }
    application.shutdown();
    return result;
}
