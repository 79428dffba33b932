/*
 * Hands the kit's error boxes and requests to quit to the application's single instance, which
 * does the work.
 */
#include "kit_messages.h"

#include <vexil/app/application.h>

namespace vexil::kit {

void showKitError(const std::string& message)
{
    app::Application::instance().messageBox(
        {message, "Error", app::MessageIcon::error, app::MessageButtons::ok, nullptr});
}

void terminateApplication()
{
    app::Application::instance().terminate();
}

}  // namespace vexil::kit
