#pragma once

#include <string>

class QWidget;

namespace vexil::app {

enum class MessageIcon { none, error, warning, information, question };
enum class MessageButtons { ok, okCancel, yesNo, yesNoCancel };
enum class MessageAnswer { ok, cancel, yes, no };

struct MessageRequest {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::none;
    MessageButtons buttons = MessageButtons::ok;
    QWidget* owner = nullptr;  // nullptr: a box without an owner window
};

// Puts a modal message box in front of the user and returns the button chosen.
// The application holds one; tests put a scripted one in its place.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual MessageAnswer show(const MessageRequest& request) = 0;
};

}  // namespace vexil::app
