#include "live_reload.h"

#include <QFileInfo>

namespace vexil::viewer {

LiveReload::LiveReload(QObject* parent, std::function<void()> changed) : QObject(parent), changed_(std::move(changed))
{
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        rearm();
        if (enabled_ && QFileInfo::exists(path_))
            changed_();
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { somethingChanged(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        // A change in the folder matters when it concerns the file: it came back, or was replaced.
        if (!watcher_.files().contains(path_))
            somethingChanged();
    });
}

void LiveReload::watch(const QString& path)
{
    if (path == path_)
        return;
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    // A folder's watch stays for the next sheet in it: watching a folder again costs the system a
    // walk over every entry it holds, milliseconds in a full one, while the new sheet waits to be
    // shown.
    QStringList folders = watcher_.directories();
    if (!path.isEmpty())
        folders.removeAll(QFileInfo(path).absolutePath());
    if (!folders.isEmpty())
        watcher_.removePaths(folders);
    settle_.stop();
    path_ = path;
    rearm();
}

void LiveReload::setEnabled(bool on)
{
    enabled_ = on;
    if (on)
        rearm();
    else
        settle_.stop();
}

void LiveReload::rearm()
{
    if (path_.isEmpty() || !enabled_)
        return;
    const QFileInfo file(path_);
    if (!watcher_.directories().contains(file.absolutePath()))
        watcher_.addPath(file.absolutePath());
    if (file.exists() && !watcher_.files().contains(path_))
        watcher_.addPath(path_);
}

void LiveReload::somethingChanged()
{
    if (!enabled_)
        return;
    // Every change starts the settling time again; the watch is taken up again when it ends.
    settle_.start();
}

}  // namespace vexil::viewer
