#pragma once

#include <vexil/app/messages.h>

#include <deque>
#include <vector>

namespace vexil::app {

// A presenter for tests: records every request and answers from a queue (ok / the first
// button when the queue is empty).
class ScriptedMessagePresenter : public MessagePresenter {
public:
    MessageAnswer show(const MessageRequest& request) override;

    void queue(MessageAnswer answer) { answers_.push_back(answer); }
    const std::vector<MessageRequest>& shown() const { return shown_; }
    void clear()
    {
        shown_.clear();
        answers_.clear();
    }

private:
    std::vector<MessageRequest> shown_;
    std::deque<MessageAnswer> answers_;
};

}  // namespace vexil::app
