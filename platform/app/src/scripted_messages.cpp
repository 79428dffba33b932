/*
 * Stands in for message boxes: each request is recorded, then answered from the front of a queue
 * or, once that is empty, with ok or yes.
 */
#include <vexil/app/scripted_messages.h>

namespace vexil::app {

MessageAnswer ScriptedMessagePresenter::show(const MessageRequest& request)
{
    shown_.push_back(request);
    if (!answers_.empty()) {
        MessageAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    switch (request.buttons) {
    case MessageButtons::ok:
    case MessageButtons::okCancel:
        return MessageAnswer::ok;
    case MessageButtons::yesNo:
    case MessageButtons::yesNoCancel:
        return MessageAnswer::yes;
    }
    return MessageAnswer::ok;
}

}  // namespace vexil::app
