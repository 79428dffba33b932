/*
 * Declares the message presenter that asks through a Qt message box.
 */
#pragma once

#include <vexil/app/messages.h>

namespace vexil::app {

class QtMessagePresenter : public MessagePresenter {
public:
    MessageAnswer show(const MessageRequest& request) override;
};

}  // namespace vexil::app
