#include <vexil/app/run_window.h>

#include <vexil/app/application.h>
#include <vexil/app/display_check.h>

#include <QFile>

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
    if (!ensureDisplay(program.name, argc, argv))
        return noDisplayExitCode;
    ApplicationSession session(program.name, argc, argv);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    if (program.checkArguments) {
        if (const std::optional<int> exitCode = program.checkArguments(arguments))
            return *exitCode;
    }
    Desktop desktop;
    const std::unique_ptr<QWidget> window = program.makeWindow(desktop, arguments);
    window->show();
    return session.application().run();
}

}  // namespace vexil::app
