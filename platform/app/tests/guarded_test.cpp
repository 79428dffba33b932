// Notify handlers connected through guarded(): the handler receives its sender, and what it
// throws ends in the error box instead of leaving the event's delivery.

#include <vexil/app/guarded.h>

#include <vexil/testing/app_environment.h>

#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

class Receiver {
public:
    void Click(QObject* Sender)
    {
        senders.push_back(Sender);
        if (fail)
            throw std::runtime_error("Cannot open clipboard");
    }
    std::vector<QObject*> senders;
    bool fail = false;
};

TEST(GuardedNotifyHandlers, ReceiveTheirSenderAndReportWhatTheyThrow)
{
    vexil::testing::ScriptedMessages messages;
    Receiver receiver;

    // A Qt signal: the sender is named when connecting.
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button,
                     vexil::app::guarded(&receiver, &Receiver::Click, &button));
    button.click();

    // A component's own notify event passes its sender when it fires.
    QObject component;
    // clang-format off
    std::function<void(QObject* Sender)> onClick = vexil::app::guarded(&receiver, &Receiver::Click);
    // clang-format on
    onClick(&component);
    EXPECT_EQ(receiver.senders, (std::vector<QObject*>{&button, &component}));
    EXPECT_TRUE(messages->shown().empty());

    receiver.fail = true;
    button.click();
    onClick(&component);
    ASSERT_EQ(messages->shown().size(), 2u);
    for (const auto& box : messages->shown()) {
        EXPECT_EQ(box.text, "Cannot open clipboard");
        EXPECT_EQ(box.icon, vexil::app::MessageIcon::error);
    }
    EXPECT_EQ(receiver.senders.size(), 4u);
}

}  // namespace
