/*
 * Colours a line edit so that its text stays legible in light and dark palettes. For each of three
 * colour groups applyPathFieldColors settles the background first, because the choice of text
 * colour is measured against it. Both choices rest on the same luminance calculation, and nothing
 * is kept between calls.
 */
#include "path_field.h"

#include <vexil/app/color.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace vexil::viewer {

namespace {

// Text of normal size needs 4.5:1 to be read comfortably.
constexpr double readableContrast = 4.5;

double relativeLuminance(const QColor& color)
{
    // The weights below hold for linear light, so each sRGB channel (0 to 1) has its gamma undone
    // first.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableTextColor(const QColor& background, const QColor& preferred)
{
    if (contrastRatio(background, preferred) >= readableContrast)
        return preferred;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    return contrastRatio(background, black) >= contrastRatio(background, white) ? black : white;
}

QColor pathFieldBackground(const QColor& system, const QPalette& palette, QPalette::ColorGroup group)
{
    // The limit is on linear light, not on the channel value: a grey of 128 has a luminance of
    // about 0.22 and counts as dark; greys count as light from about 188.
    const bool darkWindow = relativeLuminance(palette.color(group, QPalette::Window)) < 0.5;
    const bool darkSystem = relativeLuminance(system) < 0.5;
    return darkWindow == darkSystem ? system : palette.color(group, QPalette::Base);
}

void applyPathFieldColors(QLineEdit* field)
{
    const QColor system = app::Color::system(inactiveCaptionTextIndex).toQColor();
    // Read from the application, since the field's own palette holds the colours set by an earlier
    // call.
    const QPalette application = QGuiApplication::palette();
    QPalette palette = field->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor background = pathFieldBackground(system, application, group);
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::Text,
                         readableTextColor(background, application.color(group, QPalette::Text)));
    }
    field->setPalette(palette);
}

}  // namespace vexil::viewer
