#pragma once

// Which keys reach the window's shortcuts. A key with Control zooms from anywhere in the window;
// a plain key is typed into the editable field that has the focus and acts only elsewhere. A click
// on the render panel gives it the focus, and Return or Escape in a field hands the focus back to
// the panel, so the plain keys act again.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

class QWidget;

namespace vexil::viewer {

class KeyRouting : public QObject {
public:
    // Watches every field of `window` (also ones added later); `panel` takes the focus back.
    KeyRouting(QWidget* window, QWidget* panel);
    ~KeyRouting() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QWidget* panel_;
};

// Whether typing into `widget` would change text: an editable line, spin box or text editor.
bool isEditableField(const QWidget* widget);

// What the menu shows for an action's keys: the first key of each form, the Control form first
// ("Ctrl++, +"); one form shows as Qt shows a shortcut.
QString menuKeyText(const QList<QKeySequence>& keys);

}  // namespace vexil::viewer
