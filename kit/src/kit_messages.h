#pragma once

#include <string>

namespace vexil::kit {

// The kit's report of a Direct3D failure: a modal box without an owner window, captioned
// "Error", with the error icon and an OK button.
void showKitError(const std::string& message);

// Asks the application to end its message loop once the current handler has returned.
void terminateApplication();

}  // namespace vexil::kit
