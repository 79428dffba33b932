/*
 * Records each message request and answers it from a queue, front first. Once the queue is empty,
 * the buttons decide: yes where there is a yes button, otherwise ok.
 */
#include <vexil/testing/scripted_messages.h>

namespace vexil::testing {

app::MessageAnswer ScriptedMessagePresenter::show(const app::MessageRequest& request)
{
    shown_.push_back(request);
    if (!answers_.empty()) {
        app::MessageAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    switch (request.buttons) {
    case app::MessageButtons::ok:
    case app::MessageButtons::okCancel:
        return app::MessageAnswer::ok;
    case app::MessageButtons::yesNo:
    case app::MessageButtons::yesNoCancel:
        return app::MessageAnswer::yes;
    }
    return app::MessageAnswer::ok;
}

}  // namespace vexil::testing
