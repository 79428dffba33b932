#pragma once

// The application object as the programs have it, for tests: made once per test process, with
// message boxes answered by a script instead of a person, and torn down when every test has run.

#include <vexil/app/application.h>
#include <vexil/testing/scripted_messages.h>

#include <memory>

namespace vexil::testing {

// The application, initialised on first use (QApplication included). Registers the environment
// that shuts it down after the last test.
vexil::app::Application& testApplication();

// Puts a scripted presenter in place for its lifetime and the previous one back afterwards;
// also forgets any Terminate asked for, before and after.
class ScriptedMessages {
public:
    ScriptedMessages();
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    ScriptedMessagePresenter& operator*() const { return *presenter_; }
    ScriptedMessagePresenter* operator->() const { return presenter_.get(); }
    const std::shared_ptr<ScriptedMessagePresenter>& presenter() const { return presenter_; }

private:
    std::shared_ptr<ScriptedMessagePresenter> presenter_;
    std::shared_ptr<vexil::app::MessagePresenter> previous_;
};

}  // namespace vexil::testing
