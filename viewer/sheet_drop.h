#pragma once

// A picture file dropped on the window: the first of the dropped items, when it is a local file.

#include <QString>

#include <optional>

class QMimeData;

namespace vexil::viewer {

// The local path of the first dropped item; nothing when it is no local file (a web address,
// text) or when nothing was dropped.
std::optional<QString> droppedFile(const QMimeData* data);

}  // namespace vexil::viewer
