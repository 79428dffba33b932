#include "Main.h"
#include "installer_environment.h"

#include <vexil/app/application.h>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    vexil::app::Application& application = vexil::app::Application::instance();
    application.initialize(argc, argv);
    int result = 0;
    {
        vexil::installer::TfrmMain frmMain(
            vexil::installer::programEnvironment(QCoreApplication::applicationFilePath().toStdString()));
        frmMain.show();
        result = application.run();
    }
    application.shutdown();
    return result;
}
