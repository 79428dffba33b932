/*
 * Builds a panel's context menu and the actions in it. Each action is created once and added to
 * both the window and the menu, so a shortcut and a menu click reach the same handler. A context
 * request on the panel and the menu key both end in popup(), which takes global coordinates.
 */
#include "context_menu.h"

#include "key_routing.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

namespace vexil::viewer {

namespace {

// An action with keys of two forms (with Control and plain) shows both in the menu, which by
// itself shows only the first.
QString withKeys(const QString& text, const QList<QKeySequence>& keys)
{
    const QString shown = menuKeyText(keys);
    // A single key is left to QMenu, which shows it by itself; otherwise the text after the tab
    // takes the place of the shortcut.
    if (keys.isEmpty() || shown == keys.first().toString(QKeySequence::NativeText))
        return text;
    return text + u'\t' + shown;
}

}  // namespace

PanelMenu::PanelMenu(QWidget* window, QWidget* panel)
    : QObject(window), window_(window), panel_(panel), menu_(new QMenu(window))
{
    // Without this policy the panel would not emit customContextMenuRequested.
    panel_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup(panel_->mapToGlobal(pos)); });
    // The menu key opens the panel's menu wherever the focus is in the window.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_Menu), window_);
    connect(menuKey, &QShortcut::activated, this,
            [this] { popup(panel_->mapToGlobal(QPoint(panel_->width() / 2, panel_->height() / 2))); });
}

// The handler is called unchecked, so it must not be empty.
QAction* PanelMenu::add(const QString& text, const QList<QKeySequence>& keys, std::function<void()> triggered)
{
    auto* action = new QAction(withKeys(text, keys), window_);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [triggered = std::move(triggered)] { triggered(); });
    window_->addAction(action);
    menu_->addAction(action);
    return action;
}

QAction* PanelMenu::addCheck(const QString& text, const QList<QKeySequence>& keys, bool checked,
                             std::function<void(bool)> toggled)
{
    auto* action = new QAction(withKeys(text, keys), window_);
    action->setCheckable(true);
    // Set before toggled is connected, so the starting state does not call the handler; later
    // setChecked() calls that change the state do.
    action->setChecked(checked);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::toggled, this, [toggled = std::move(toggled)](bool on) { toggled(on); });
    window_->addAction(action);
    menu_->addAction(action);
    return action;
}

void PanelMenu::addSeparator()
{
    menu_->addSeparator();
}

void PanelMenu::popup(const QPoint& globalPos)
{
    // Returns at once, without waiting for a choice; the actions' signals deliver it.
    menu_->popup(globalPos);
}

}  // namespace vexil::viewer
