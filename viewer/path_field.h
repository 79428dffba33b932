#pragma once

// The path field's colours. The form gives its background as the desktop's colour of inactive
// caption text; with a light palette that is a light colour under the palette's dark text, but a
// dark palette may keep a light "caption text", which would leave a white field in a dark window.
// So the field keeps the system colour while it is as light or as dark as the palette's window,
// takes the palette's own field colour otherwise, and a text colour that can be read on it.

#include <QColor>
#include <QPalette>

class QLineEdit;

namespace vexil::viewer {

// The system colour index of inactive caption text.
inline constexpr int inactiveCaptionTextIndex = 19;

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// `preferred` when it can be read on `background`, otherwise black or white, whichever reads better.
QColor readableTextColor(const QColor& background, const QColor& preferred);

// The background above for the system colour `system` in `palette`.
QColor pathFieldBackground(const QColor& system, const QPalette& palette, QPalette::ColorGroup group);

// Gives `field` the background and text colours above, from the application's current palette.
void applyPathFieldColors(QLineEdit* field);

}  // namespace vexil::viewer
