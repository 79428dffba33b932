#include "Main.h"
#include "services.h"

#include <vexil/app/run_window.h>

#include <QCoreApplication>

namespace {

std::unique_ptr<QWidget> makeWindow(vexil::app::Desktop&, const QStringList&)
{
    return std::make_unique<vexil::installer::TfrmMain>(
        vexil::installer::programServices(QCoreApplication::applicationFilePath().toStdString()));
}

}  // namespace

int main(int argc, char** argv)
{
    return vexil::app::runWindow({"VexilInstaller", nullptr, makeWindow}, argc, argv);
}
