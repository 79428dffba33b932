#pragma once

// The faces the forms name are Windows faces that a Debian desktop does not have. Each is given
// the Debian faces that stand in for it, nearest in width and height first, so that captions
// stay inside controls laid out for the original.

#include <span>
#include <string_view>

namespace vexil::app {

struct FontFallback {
    std::string_view face;                        // as a form names it
    std::span<const std::string_view> fallbacks;  // nearest first
};

// Every face a form names, with its fallbacks.
std::span<const FontFallback> fontFallbacks();

// Hands the table to Qt's font matching. The application does this when it is initialised; once
// per process is enough, later calls do nothing.
void installFontSubstitutions();

}  // namespace vexil::app
