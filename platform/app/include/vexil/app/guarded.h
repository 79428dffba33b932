#pragma once

#include <vexil/app/application.h>

#include <QObject>

#include <exception>
#include <string>
#include <utility>

namespace vexil::app {

// Wraps an event handler for connecting to a Qt signal: an exception it raises goes to the
// standard error box and the program carries on. Qt's own frames are built without exception
// support, so an exception must not leave a slot; unwinding through them skips their cleanup.
template <typename Handler>
auto guarded(Handler handler)
{
    return [handler = std::move(handler)]() mutable {
        try {
            handler();
        } catch (const std::exception& error) {
            Application::instance().showException(error);
        } catch (...) {
            Application::instance().showException(std::string("Unknown error"));
        }
    };
}

// The same for a notify handler, `void Handler(QObject* Sender)`, of `receiver`, called with `sender`:
//     connect(ui->Button1, &QPushButton::clicked, this, guarded(this, &TForm1::Button1Click, ui->Button1));
template <typename Receiver>
auto guarded(Receiver* receiver, void (Receiver::*handler)(QObject*), QObject* sender)
{
    return guarded([receiver, handler, sender] { (receiver->*handler)(sender); });
}

// The same for a component's own notify event, which passes its sender:
//     ui->Panel2->OnClick = guarded(this, &TForm1::Panel2Click);
template <typename Receiver>
auto guarded(Receiver* receiver, void (Receiver::*handler)(QObject*))
{
    return [receiver, handler](QObject* sender) { guarded([&] { (receiver->*handler)(sender); })(); };
}

}  // namespace vexil::app
