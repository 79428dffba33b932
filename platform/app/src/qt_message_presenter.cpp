/*
 * Shows a message request as a modal QMessageBox and maps the pressed button back to an answer.
 * The two overloads translate the icon and the button set on the way in, and the switch on the
 * result translates the way out.
 */
#include "qt_message_presenter.h"

#include <QMessageBox>

namespace vexil::app {

namespace {

QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::none:
        return QMessageBox::NoIcon;
    case MessageIcon::error:
        return QMessageBox::Critical;
    case MessageIcon::warning:
        return QMessageBox::Warning;
    case MessageIcon::information:
        return QMessageBox::Information;
    case MessageIcon::question:
        return QMessageBox::Question;
    }
    // Reached only by a value outside the enumerators; with no default label above, compilers can
    // warn when a new one is not handled.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::ok:
        return QMessageBox::Ok;
    case MessageButtons::okCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::yesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::yesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

}  // namespace

MessageAnswer QtMessagePresenter::show(const MessageRequest& request)
{
    QMessageBox box(toQt(request.icon), QString::fromStdString(request.caption), QString::fromStdString(request.text),
                    toQt(request.buttons), request.owner);
    // Escape or closing the box counts as Cancel where that button exists and as No for a plain
    // yes/no question, so neither falls through to ok.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::yes;
    case QMessageBox::No:
        return MessageAnswer::no;
    case QMessageBox::Cancel:
        return MessageAnswer::cancel;
    default:
        return MessageAnswer::ok;
    }
}

}  // namespace vexil::app
