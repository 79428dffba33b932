#pragma once

#include <vexil/app/messages.h>

#include <deque>
#include <vector>

namespace vexil::testing {

// A presenter for tests: records every request and answers from a queue (ok / the first
// button when the queue is empty).
class ScriptedMessagePresenter : public app::MessagePresenter {
public:
    app::MessageAnswer show(const app::MessageRequest& request) override;

    void queue(app::MessageAnswer answer) { answers_.push_back(answer); }
    const std::vector<app::MessageRequest>& shown() const { return shown_; }
    void clear()
    {
        shown_.clear();
        answers_.clear();
    }

private:
    std::vector<app::MessageRequest> shown_;
    std::deque<app::MessageAnswer> answers_;
};

}  // namespace vexil::testing
