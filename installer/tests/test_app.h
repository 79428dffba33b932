#pragma once

#include <vexil/app/application.h>
#include <vexil/app/scripted_messages.h>

#include <memory>

// The application object with scripted message boxes, for tests that show messages.
inline std::shared_ptr<vexil::app::ScriptedMessagePresenter> scriptMessageBoxes()
{
    static int argc = 1;
    static char name[] = "installer_tests";
    static char* argv[] = {name, nullptr};
    vexil::app::Application::instance().initialize(argc, argv);
    auto presenter = std::make_shared<vexil::app::ScriptedMessagePresenter>();
    vexil::app::Application::instance().setMessagePresenter(presenter);
    return presenter;
}
