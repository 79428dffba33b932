#include "Main.h"
#include "installer_environment.h"

#include <vexil/app/application.h>
#include <vexil/app/display_check.h>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    if (!vexil::app::ensureDisplay("VexilInstaller", argc, argv))
        return vexil::app::noDisplayExitCode;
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
