/*
 * Tests a drop step by step, from its URL list to an existing file on disk, so a folder or a
 * vanished path also yields nothing.
 */
#include "sheet_drop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace vexil::viewer {

std::optional<QString> droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return std::nullopt;
    const QUrl first = data->urls().constFirst();
    if (!first.isLocalFile())
        return std::nullopt;
    const QString path = first.toLocalFile();
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

}  // namespace vexil::viewer
