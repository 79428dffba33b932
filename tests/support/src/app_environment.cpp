#include <vexil/testing/app_environment.h>

#include <gtest/gtest.h>

// Fontconfig keeps its caches until the process ends; LeakSanitizer would count them as leaks of
// every test that lays out text. Here, beside the application, so that every suite that has one
// also has this.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace vexil::testing {
namespace {

// Tears the Qt application down once every test has run, as a program does before main returns.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void TearDown() override { vexil::app::Application::instance().shutdown(); }
};

}  // namespace

vexil::app::Application& testApplication()
{
    static int argc = 1;
    static char name[] = "vexil_tests";
    static char* argv[] = {name, nullptr};
    auto& application = vexil::app::Application::instance();
    if (!application.initialized()) {
        application.initialize(argc, argv);
        static const bool registered = [] {
            ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);  // GoogleTest owns it
            return true;
        }();
        (void)registered;
    }
    return application;
}

ScriptedMessages::ScriptedMessages() : presenter_(std::make_shared<ScriptedMessagePresenter>())
{
    auto& application = testApplication();
    previous_ = application.setMessagePresenter(presenter_);
    application.clearTerminated();
}

ScriptedMessages::~ScriptedMessages()
{
    auto& application = vexil::app::Application::instance();
    application.setMessagePresenter(previous_);
    application.clearTerminated();
}

}  // namespace vexil::testing
