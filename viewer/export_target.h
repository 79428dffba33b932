#pragma once

// Which names "Export animation…" may write to: the file type chosen in the save dialog decides the
// format, a name that promises another picture format is refused, and so is the sheet on show.

#include "animation_export.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vexil::viewer {

// The format of the save dialog's filter entry `entry` (exportFilter's order).
AnimationFormat formatOfFilterEntry(std::size_t entry);
// "gif" or "webp".
const char* extensionOf(AnimationFormat format);

// Lower-case extensions, without the dot, of the picture formats a name can be mistaken for.
bool isPictureExtension(const std::string& extension);

// Why `fileName` may not receive an export in `format`; nothing when it may. `protectedFiles` are
// the sheet on show and its metadata: a name that leads to one of them (after links) is refused.
std::optional<std::string> refusedExportTarget(const std::string& fileName, AnimationFormat format,
                                               const std::vector<std::string>& protectedFiles);

}  // namespace vexil::viewer
