#include "key_routing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>

namespace vexil::viewer {

namespace {

constexpr Qt::KeyboardModifiers commandModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isPlainKey(const QKeyEvent& key)
{
    return !(key.modifiers() & commandModifiers) && !key.text().isEmpty() && key.text().at(0).isPrint();
}

bool handsFocusBack(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Escape;
}

}  // namespace

bool isEditableField(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return false;
}

KeyRouting::KeyRouting(QWidget* window, QWidget* panel) : QObject(window), window_(window), panel_(panel)
{
    panel_->setFocusPolicy(Qt::ClickFocus);
    // The application sees a key before the widget it goes to, whichever field that is.
    qApp->installEventFilter(this);
}

KeyRouting::~KeyRouting()
{
    qApp->removeEventFilter(this);
}

bool KeyRouting::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window_ || !isEditableField(focus))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // A plain key is the field's: accepting the override sends it on as typing. A key with
        // Control is left to the shortcuts (the fields' own Control keys, such as copying, stay
        // theirs as they ask for them).
        if (!isPlainKey(*key))
            return false;
        key->accept();
        return true;
    }
    // A key press reaches every widget up the chain; the field's own one hands the focus back.
    if (watched == focus && handsFocusBack(*key) && !(key->modifiers() & commandModifiers)) {
        panel_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

QString menuKeyText(const QList<QKeySequence>& keys)
{
    QStringList shown;
    for (bool control : {true, false}) {
        for (const QKeySequence& key : keys) {
            if (key.isEmpty() || bool(key[0].keyboardModifiers() & Qt::ControlModifier) != control)
                continue;
            shown.push_back(key.toString(QKeySequence::NativeText));
            break;
        }
    }
    return shown.join(QStringLiteral(", "));
}

}  // namespace vexil::viewer
