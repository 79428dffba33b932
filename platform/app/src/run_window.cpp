/*
 * Runs a windowed program from command line to exit code, in an order that puts off Qt until it is
 * needed. Parsing and the windowless run may each finish with their own exit code, and so need no
 * display. Only then is the display checked and the application initialised.
 */
#include <vexil/app/run_window.h>

#include <vexil/app/application.h>
#include <vexil/app/display_check.h>

namespace vexil::app {

namespace {

// Shuts the application down however the run ends.
class ApplicationSession {
public:
    ApplicationSession(const std::string& title, int& argc, char** argv) : application_(Application::instance())
    {
        // Qt takes its own options (-platform, -style, ...) out of argc and argv here.
        application_.initialize(argc, argv);
        application_.setTitle(title);
    }
    ~ApplicationSession() { application_.shutdown(); }
    ApplicationSession(const ApplicationSession&) = delete;
    ApplicationSession& operator=(const ApplicationSession&) = delete;

    Application& application() { return application_; }

private:
    Application& application_;
};

}  // namespace

int runWindow(const WindowProgram& program, int& argc, char** argv)
{
    CommandLine& commandLine = program.commandLine;
    // Has to come before parse, which sees Qt's options while they are still in argv.
    commandLine.acceptQtOptions();
    if (const std::optional<int> exitCode = commandLine.parse(argc, argv))
        return *exitCode;
    if (program.runWithoutWindow) {
        if (const std::optional<int> exitCode = program.runWithoutWindow(commandLine))
            return *exitCode;
    }
    if (!ensureDisplay(commandLine.program(), argc, argv))
        return noDisplayExitCode;
    ApplicationSession session(commandLine.program(), argc, argv);
    Desktop desktop;
    // Locals are destroyed in reverse: the window goes first, then the desktop, and the session
    // shuts the application down last.
    const std::unique_ptr<QWidget> window = program.makeWindow(desktop, commandLine);
    window->show();
    return session.application().run();
}

}  // namespace vexil::app
