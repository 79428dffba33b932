#include "Form1.h"

#include <vexil/app/run_window.h>

#include <QFile>

#include <cstdio>

namespace {

// One sheet may be named, as a file manager's "Open with" does.
std::optional<int> checkArguments(const QStringList& arguments)
{
    if (arguments.size() <= 1)
        return std::nullopt;
    std::fputs("Usage: VexilAnimationViewer [FILE]\n", stderr);
    return 2;
}

std::unique_ptr<QWidget> makeWindow(vexil::app::Desktop& desktop, const QStringList& arguments)
{
    const std::string startFile = arguments.isEmpty() ? std::string() : QFile::encodeName(arguments[0]).toStdString();
    return std::make_unique<vexil::viewer::TForm1>(
        vexil::viewer::Services{desktop.openDialog, desktop.colorDialog, nullptr, startFile});
}

}  // namespace

int main(int argc, char** argv)
{
    return vexil::app::runWindow({"VexilAnimationViewer", checkArguments, makeWindow}, argc, argv);
}
