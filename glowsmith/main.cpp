#include "Form1.h"

#include <vexil/app/run_window.h>

namespace {

std::unique_ptr<QWidget> makeWindow(vexil::app::Desktop& desktop, const QStringList&)
{
    return std::make_unique<vexil::glowsmith::TForm1>(
        vexil::glowsmith::Services{desktop.saveDialog, desktop.colorDialog, desktop.clipboard});
}

}  // namespace

int main(int argc, char** argv)
{
    return vexil::app::runWindow({"GlowSmith", nullptr, makeWindow}, argc, argv);
}
