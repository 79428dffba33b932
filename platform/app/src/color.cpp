#include <vexil/app/color.h>

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QString>

namespace vexil::app {

namespace {

struct SystemColor {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The desktop's system colours by index, as the nearest roles of the application's palette.
constexpr SystemColor systemColors[] = {
    {QPalette::Active, QPalette::Button},             // 0 scroll bar
    {QPalette::Active, QPalette::Window},             // 1 desktop
    {QPalette::Active, QPalette::Highlight},          // 2 active caption
    {QPalette::Inactive, QPalette::Highlight},        // 3 inactive caption
    {QPalette::Active, QPalette::Window},             // 4 menu
    {QPalette::Active, QPalette::Base},               // 5 window
    {QPalette::Active, QPalette::Shadow},             // 6 window frame
    {QPalette::Active, QPalette::WindowText},         // 7 menu text
    {QPalette::Active, QPalette::Text},               // 8 window text
    {QPalette::Active, QPalette::HighlightedText},    // 9 caption text
    {QPalette::Active, QPalette::Button},             // 10 active border
    {QPalette::Inactive, QPalette::Button},           // 11 inactive border
    {QPalette::Active, QPalette::Mid},                // 12 application workspace
    {QPalette::Active, QPalette::Highlight},          // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},    // 14 highlight text
    {QPalette::Active, QPalette::Button},             // 15 button face
    {QPalette::Active, QPalette::Dark},               // 16 button shadow
    {QPalette::Disabled, QPalette::Text},             // 17 grey text
    {QPalette::Active, QPalette::ButtonText},         // 18 button text
    {QPalette::Inactive, QPalette::HighlightedText},  // 19 inactive caption text
    {QPalette::Active, QPalette::Light},              // 20 button highlight
    {QPalette::Active, QPalette::Shadow},             // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},           // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},        // 23 info text
    {QPalette::Active, QPalette::ToolTipBase},        // 24 info background
    {QPalette::Active, QPalette::Button},             // 25 unused index: button face
    {QPalette::Active, QPalette::Link},               // 26 hot-tracked item
    {QPalette::Active, QPalette::Highlight},          // 27 active caption gradient
    {QPalette::Inactive, QPalette::Highlight},        // 28 inactive caption gradient
    {QPalette::Active, QPalette::Highlight},          // 29 menu highlight
    {QPalette::Active, QPalette::Window},             // 30 menu bar
};

}  // namespace

std::optional<Color> Color::fromText(const QString& text)
{
    if ((text.startsWith('#') && text.size() != 7) || !QColor::isValidColorName(text))
        return std::nullopt;
    return fromQColor(QColor::fromString(text));
}

Color Color::fromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return fromRgb(std::uint8_t(rgb.red()), std::uint8_t(rgb.green()), std::uint8_t(rgb.blue()));
}

Color Color::resolved() const
{
    if (!isSystem())
        return *this;
    const std::size_t index = value_ & 0xFFu;
    if (index >= std::size(systemColors))
        return Color();
    const SystemColor& system = systemColors[index];
    return fromQColor(QGuiApplication::palette().color(system.group, system.role));
}

QColor Color::toQColor() const
{
    const Color rgb = resolved();
    return QColor(rgb.red(), rgb.green(), rgb.blue());
}

}  // namespace vexil::app
