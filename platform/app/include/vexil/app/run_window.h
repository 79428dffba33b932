#pragma once

// The whole of a windowed program's main(): read the command line, check for a display, create
// the application, build and show the one window, run the message loop, destroy the window and
// shut down.
//
//     int main(int argc, char** argv)
//     {
//         vexil::app::CommandLine commandLine("GlowSmith", "Makes a round glow and saves it.");
//         return vexil::app::runWindow({commandLine, nullptr, makeWindow}, argc, argv);
//     }
//
// where makeWindow builds the window from the desktop's services.

#include <vexil/app/command_line.h>
#include <vexil/app/display_check.h>
#include <vexil/app/qt_dialogs.h>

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
    // The program's options, declared; its name is the application's title and the display
    // check's. Qt's own options are added to it.
    CommandLine& commandLine;
    // Called once the arguments are read, before the display check and with no application
    // object: a value ends the program with that exit code (a run without a window), nullopt
    // opens the window. May be empty.
    std::function<std::optional<int>(const CommandLine& commandLine)> runWithoutWindow;
    // Builds the window, once the application exists.
    std::function<std::unique_ptr<QWidget>(Desktop& desktop, const CommandLine& commandLine)> makeWindow;
};

// Returns main()'s exit code: the message loop's, noDisplayExitCode without a display, or the
// command line's (--help, --version, a bad option) or the run without a window's.
int runWindow(const WindowProgram& program, int& argc, char** argv);

}  // namespace vexil::app
