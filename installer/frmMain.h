#pragma once

#include "FolderBrowser.h"
#include "engine_host.h"
#include "install_engine.h"
#include "services.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <memory>

class QLineEdit;

namespace Ui {
class TfrmMain;
}

namespace vexil::installer {

// The installer's one window: the welcome text that becomes the run's log, the two folders with
// their "..." buttons, "Preview!" and "Go!". Creating it loads the folders from the settings file
// beside the program (FormCreate); destroying it saves them (FormDestroy).
class TfrmMain : public QWidget, private EngineHost {
    Q_OBJECT
public:
    explicit TfrmMain(Services services, QWidget* parent = nullptr);
    ~TfrmMain() override;

    void btGoClick(QObject* Sender);
    void FormCreate(QObject* Sender);
    void btVexilClick(QObject* Sender);
    void btDirectXClick(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void btGoForRealClick(QObject* Sender);

    Ui::TfrmMain& ui() { return *ui_; }
    TFolderBrowser& dlgFolder() { return *dlgFolder_; }
    InstallEngine& engine() { return *engine_; }
    // The program file's path with the extension ".ini", or that name in the user's
    // configuration folder when the program's folder cannot be written (settings_location.h).
    const std::filesystem::path& settingsFile() const { return settingsFile_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    using FolderCheck = bool (InstallEngine::*)(const std::string& Folder);
    // A "..." button: the browser opens on the field's folder under `title`; the field takes the
    // chosen folder only when `check` accepts it (a rejected one has shown its message).
    void browseFolder(QLineEdit* field, const char* title, FolderCheck check);

    std::string vexilFolder() const override;
    std::string directXFolder() const override;
    void clearLog() override;
    void appendLog(const std::string& line) override;
    void setBusy(bool busy) override;
    // Puts the lines that wait into the log, and scrolls to the newest.
    void flushLog();

    std::unique_ptr<Ui::TfrmMain> ui_;
    Services services_;
    TFolderBrowser* dlgFolder_;           // a child of the window
    std::filesystem::path settingsFile_;  // decided once, so that reading and writing agree
    std::unique_ptr<InstallEngine> engine_;
    int logLines_ = -1;       // lines appended since the log was cleared; -1 while it shows the welcome
    bool busy_ = false;       // a run is on
    QStringList pendingLog_;  // a run's lines not in the log yet
    QElapsedTimer sinceFlush_;
};

}  // namespace vexil::installer
