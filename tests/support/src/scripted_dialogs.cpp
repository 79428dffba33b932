/*
 * Answers save dialogs from a test's script, completing typed names with the extension of the
 * selected filter, and collects images copied to the clipboard.
 */
#include <vexil/testing/scripted_dialogs.h>

#include <vexil/app/file_filters.h>

#include <stdexcept>

namespace vexil::testing {

std::optional<app::SaveFileChoice> ScriptedSaveFileDialog::choose(const app::SaveFileRequest& request)
{
    const std::optional<TypedFileName> typed = answer(request);
    if (!typed)
        return std::nullopt;
    return app::SaveFileChoice{
        app::withDefaultExtension(
            typed->name, app::extensionForFilter(request.filter, typed->selectedFilter, request.defaultExtension)),
        typed->selectedFilter};
}

void ScriptedClipboard::setImage(const QImage& image)
{
    // Throws before storing, so a refused image is not kept.
    if (busy)
        throw std::runtime_error(app::cannotOpenClipboard);
    images.push_back(image);
}

}  // namespace vexil::testing
