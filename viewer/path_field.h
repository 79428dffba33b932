#pragma once

// The path field's colours. The form gives its background as the desktop's colour of inactive
// caption text; with a light palette that is a light colour under the palette's dark text, but a
// dark palette may pair a light "caption text" with light text. The field keeps the system
// colour and takes a text colour that can be read on it.

#include <QColor>

class QLineEdit;

namespace vexil::viewer {

// The system colour index of inactive caption text.
inline constexpr int inactiveCaptionTextIndex = 19;

// WCAG's contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// `preferred` when it can be read on `background`, otherwise black or white, whichever reads better.
QColor readableTextColor(const QColor& background, const QColor& preferred);

// Gives `field` the background and text colours above, from the application's current palette.
void applyPathFieldColors(QLineEdit* field);

}  // namespace vexil::viewer
