#pragma once

// The desktop services for tests: each records every request and answers from a queue, as
// ScriptedMessagePresenter does for message boxes. A queued nothing, or an empty queue, is a
// cancelled dialog.

#include <vexil/app/clipboard.h>
#include <vexil/app/dialogs.h>
#include <vexil/testing/color_printer.h>  // tests compare the colours asked for and answered

#include <QImage>

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexil::testing {

template <class Request, class Answer>
class ScriptedAnswers {
public:
    void queue(std::optional<Answer> answer) { answers_.push_back(std::move(answer)); }
    const std::vector<Request>& requests() const { return requests_; }
    void clear()
    {
        requests_.clear();
        answers_.clear();
    }

protected:
    std::optional<Answer> answer(const Request& request)
    {
        requests_.push_back(request);
        if (answers_.empty())
            return std::nullopt;
        std::optional<Answer> next = std::move(answers_.front());
        answers_.pop_front();
        return next;
    }

private:
    std::vector<Request> requests_;
    std::deque<std::optional<Answer>> answers_;
};

// Answers with the queued path as it is.
class ScriptedOpenFileDialog : public app::OpenFileDialog, public ScriptedAnswers<app::OpenFileRequest, std::string> {
public:
    std::optional<std::string> execute(const app::OpenFileRequest& request) override { return answer(request); }
};

// What the user types in a save dialog, and the filter entry chosen (0 is the first).
struct TypedFileName {
    TypedFileName(std::string typed, std::size_t filter = 0) : name(std::move(typed)), selectedFilter(filter) {}
    TypedFileName(const char* typed, std::size_t filter = 0) : name(typed), selectedFilter(filter) {}
    std::string name;
    std::size_t selectedFilter;
};

// The answer gets the chosen file type's extension as from the real dialog.
class ScriptedSaveFileDialog : public app::SaveFileDialog, public ScriptedAnswers<app::SaveFileRequest, TypedFileName> {
public:
    std::optional<app::SaveFileChoice> choose(const app::SaveFileRequest& request) override;
};

class ScriptedColorDialog : public app::ColorDialog, public ScriptedAnswers<app::ColorRequest, app::Color> {
public:
    std::optional<app::Color> execute(const app::ColorRequest& request) override { return answer(request); }
};

// Keeps every image it is given; while `busy` (another program holds the clipboard open) it fails
// as the real one does.
class ScriptedClipboard : public app::Clipboard {
public:
    void setImage(const QImage& image) override;

    bool busy = false;
    std::vector<QImage> images;
};

}  // namespace vexil::testing
