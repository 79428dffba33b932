#pragma once

// The whole of a windowed program's main(): check for a display, create the application, build
// and show the one window, run the message loop, destroy the window and shut down.
//
//     int main(int argc, char** argv)
//     {
//         return vexil::app::runWindow({"GlowSmith", nullptr, makeWindow}, argc, argv);
//     }
//
// where makeWindow builds the window from the desktop's services.

#include <vexil/app/qt_dialogs.h>

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexil::app {

// The desktop's services as Qt provides them; they outlive the window that uses them.
struct Desktop {
    QtOpenFileDialog openDialog;
    QtSaveFileDialog saveDialog;
    QtColorDialog colorDialog;
    QtClipboard clipboard;
};

struct WindowProgram {
    // The program's name: the application's title and the display check's message.
    std::string name;
    // Given the arguments that Qt left (its own options such as -platform taken out, the program
    // file not included); a value ends the program with that exit code before any window is made.
    // May be empty.
    std::function<std::optional<int>(const QStringList& arguments)> checkArguments;
    // Builds the window, once the application exists.
    std::function<std::unique_ptr<QWidget>(Desktop& desktop, const QStringList& arguments)> makeWindow;
};

// Returns main()'s exit code: the message loop's, or noDisplayExitCode without a display.
int runWindow(const WindowProgram& program, int& argc, char** argv);

}  // namespace vexil::app
