#pragma once

namespace vexil::viewer {

// The window's number fields (tile size, frames, rate, position) take up to this; the dialogs
// and the command line take what the window would.
inline constexpr int fieldMaximum = 99999;

}  // namespace vexil::viewer
