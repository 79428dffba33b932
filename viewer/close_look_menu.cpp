/*
 * Adds the onion skin, pixel grid and flip items to the panel menu, each writing its setting
 * straight into the CloseLook it was given. The settings are read once, for the starting check
 * marks; later changes flow only from item to setting. The CloseLook is held by reference and must
 * outlive the items.
 */
#include "close_look_menu.h"

#include "context_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace vexil::viewer {

CloseLookMenu::CloseLookMenu(PanelMenu& menu, CloseLook& look) : QObject(&menu), look_(look)
{
    menu.addSeparator();
    onionSkin_ = menu.addCheck(QStringLiteral("Onion Skin"), {QKeySequence(Qt::Key_O)}, look.onionSkin,
                               [this](bool on) { look_.onionSkin = on; });
    onionNext_ = menu.addCheck(QStringLiteral("Onion Skin Shows the Next Frame"), {}, look.onionNext,
                               [this](bool on) { look_.onionNext = on; });
    QMenu* opacity = menu.menu().addMenu(QStringLiteral("Onion Skin Opacity"));
    // The group is exclusive by default, so checking one percentage unchecks the one before it.
    auto* choices = new QActionGroup(opacity);
    for (std::size_t i = 0; i < std::size(onionPercents); ++i) {
        const int percent = onionPercents[i];
        QAction* item = opacity->addAction(QStringLiteral("%1 %").arg(percent));
        item->setCheckable(true);
        item->setChecked(percent == look.onionPercent);
        choices->addAction(item);
        // Unlike the toggled signal behind addCheck(), triggered stays silent on setChecked():
        // checking an opacity from code moves the mark but leaves look_ as it was.
        connect(item, &QAction::triggered, this, [this, percent] { look_.onionPercent = percent; });
        opacity_[i] = item;
    }
    pixelGrid_ = menu.addCheck(QStringLiteral("Pixel Grid"), {QKeySequence(Qt::Key_NumberSign)}, look.pixelGrid,
                               [this](bool on) { look_.pixelGrid = on; });
    flipHorizontal_ = menu.addCheck(QStringLiteral("Flip Horizontally"), {QKeySequence(Qt::Key_H)}, look.flipHorizontal,
                                    [this](bool on) { look_.flipHorizontal = on; });
    flipVertical_ = menu.addCheck(QStringLiteral("Flip Vertically"), {QKeySequence(Qt::Key_V)}, look.flipVertical,
                                  [this](bool on) { look_.flipVertical = on; });
}

QAction* CloseLookMenu::onionOpacityAction(int percent) const
{
    for (std::size_t i = 0; i < std::size(onionPercents); ++i)
        if (onionPercents[i] == percent)
            return opacity_[i];
    return nullptr;
}

}  // namespace vexil::viewer
