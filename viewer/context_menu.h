#pragma once

// The render panel's context menu: the viewer's functions beyond the window's controls. The menu
// opens on a right click on the panel and on the menu key; its actions belong to the window too,
// so their keys work while the menu is closed.

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace vexil::viewer {

class PanelMenu : public QObject {
public:
    // `window` owns the actions and their shortcuts; the menu opens over `panel`.
    PanelMenu(QWidget* window, QWidget* panel);

    QMenu& menu() { return *menu_; }
    // Adds an action; `keys` (may be empty) are its shortcuts, shown in the menu.
    QAction* add(const QString& text, const QList<QKeySequence>& keys, std::function<void()> triggered);
    // Adds a check item, starting in state `checked`.
    QAction* addCheck(const QString& text, const QList<QKeySequence>& keys, bool checked,
                      std::function<void(bool)> toggled);
    void addSeparator();
    // Opens the menu at `globalPos`.
    void popup(const QPoint& globalPos);

private:
    QWidget* window_;
    QWidget* panel_;
    QMenu* menu_;
};

}  // namespace vexil::viewer
