/*
 * Answers save requests from a callback and collects clipboard images in a list, without showing a
 * dialog.
 */
#include <vexil/app/scripted_dialogs.h>

#include <vexil/app/file_filters.h>

#include <stdexcept>

namespace vexil::app {

std::optional<std::string> ScriptedSaveFileDialog::execute(const SaveFileRequest& request)
{
    const std::optional<std::string> typed = answer(request);
    if (!typed)
        return std::nullopt;
    // No filter is selected here, so only the request's default extension applies.
    return withDefaultExtension(*typed, request.defaultExtension);
}

void ScriptedClipboard::setImage(const QImage& image)
{
    if (busy)
        throw std::runtime_error(cannotOpenClipboard);
    images.push_back(image);
}

}  // namespace vexil::app
