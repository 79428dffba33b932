#pragma once

// Watches the file on show and reports when it has settled after a change: written in place, or
// replaced by a rename as editors and atomic writers do. A rename leaves the watch on the old
// file, so the path is watched again after every change, and its folder is watched so that a file
// that is gone for a moment is found again when it comes back.

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <functional>

namespace vexil::viewer {

class LiveReload : public QObject {
public:
    // How long the file must stay unchanged before `changed` runs: a save of several writes
    // is read once, well within a quarter of a second of its last write.
    static constexpr int settleMs = 100;

    explicit LiveReload(QObject* parent, std::function<void()> changed);

    // Watches `path` from now on (empty: nothing).
    void watch(const QString& path);
    void setEnabled(bool on);
    [[nodiscard]] bool enabled() const { return enabled_; }
    // Runs `changed` again after the settling time: the window was busy when it last ran.
    void retryLater() { settle_.start(); }

private:
    void rearm();
    void somethingChanged();

    std::function<void()> changed_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QString path_;
    bool enabled_ = true;
};

}  // namespace vexil::viewer
