#include "frmMain.h"

#include "folder_settings.h"
#include "libraries.h"
#include "ui_frmMain.h"

#include <vexil/app/application.h>
#include <vexil/app/guarded.h>

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

// The icon lives in a static library's resources, which nothing else would pull into the
// program; Q_INIT_RESOURCE must be called outside any namespace.
static void initInstallerResources()
{
    Q_INIT_RESOURCE(installer);
}

namespace vexil::installer {

TfrmMain::TfrmMain(Services services, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TfrmMain>()), services_(std::move(services))
{
    ui_->setupUi(this);

    // A fixed single border: the window keeps its size and place.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    initInstallerResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/installer/installer_32.xpm"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/installer/installer_16.xpm"), QSize(16, 16));
    setWindowIcon(icon);

    // The log and the folder fields sit on the button face, like the window.
    for (QWidget* field : {static_cast<QWidget*>(ui_->memoLog), static_cast<QWidget*>(ui_->edVexil),
                           static_cast<QWidget*>(ui_->edDirectX)}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        field->setPalette(palette);
    }
    // The welcome text was laid out for the original face; the faces that stand in for it wrap
    // some lines, and its end would be cut off below the memo without a way to scroll there.
    // The scroll bar shows only then (the form file asks for it as needed).
    QTextOption centred = ui_->memoLog->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    centred.setWrapMode(QTextOption::WordWrap);
    ui_->memoLog->document()->setDefaultTextOption(centred);

    dlgFolder_ = new TFolderBrowser(this);
    dlgFolder_->setBrowseFlags({});
    dlgFolder_->setTitle("Select folder");
    dlgFolder_->setPaths(services_.files.paths());

    using app::guarded;
    connect(ui_->btGo, &QPushButton::clicked, this, guarded(this, &TfrmMain::btGoClick, ui_->btGo));
    connect(ui_->btGoForReal, &QPushButton::clicked, this,
            guarded(this, &TfrmMain::btGoForRealClick, ui_->btGoForReal));
    connect(ui_->btVexil, &QToolButton::clicked, this, guarded(this, &TfrmMain::btVexilClick, ui_->btVexil));
    connect(ui_->btDirectX, &QToolButton::clicked, this, guarded(this, &TfrmMain::btDirectXClick, ui_->btDirectX));

    settingsFile_ = settingsFileFor(services_.files.programFile(), services_.settingsPlaces);
    FormCreate(this);
}

TfrmMain::~TfrmMain()
{
    app::guarded(this, &TfrmMain::FormDestroy, this)();
}

void TfrmMain::FormCreate(QObject*)
{
    EngineHost& host = *this;
    engine_ = std::make_unique<InstallEngine>(host, services_.files, services_.openRegistry, services_.prefix);
    const Folders folders = [&] {
        const files::OwnerIdentity asOwner = actAsPrefixOwnerFor(settingsFile(), services_.prefix);
        return readFolders(settingsFile(), services_.files);
    }();
    ui_->edVexil->setText(QString::fromStdString(folders.vexil));
    ui_->edDirectX->setText(QString::fromStdString(folders.directX));
}

void TfrmMain::FormDestroy(QObject*)
{
    const files::OwnerIdentity asOwner = actAsPrefixOwnerFor(settingsFile(), services_.prefix);
    writeFolders(settingsFile(), {ui_->edVexil->text().toStdString(), ui_->edDirectX->text().toStdString()});
}

void TfrmMain::btGoClick(QObject*)
{
    engine_->RunInstall(false);
}

void TfrmMain::btGoForRealClick(QObject*)
{
    engine_->RunInstall(true);
    if (!librariesAvailable(services_.files))
        return;
    app::MessageAnswer answer = app::Application::instance().messageBox(
        {"Do you want to copy the needed DLLs to your System32 directory now?", "Confirm", app::MessageIcon::question,
         app::MessageButtons::yesNo, nullptr});
    if (answer != app::MessageAnswer::yes)
        return;
    // The outcome goes unreported in the window.
    const files::OwnerIdentity asOwner = actAsPrefixOwner(services_.prefix);
    (void)copyLibraries(services_.files);
}

void TfrmMain::btVexilClick(QObject*)
{
    browseFolder(ui_->edVexil, "Select Vexil source path", &InstallEngine::CheckVexilPath);
}

void TfrmMain::btDirectXClick(QObject*)
{
    browseFolder(ui_->edDirectX, "Select DirectX JEDI path", &InstallEngine::CheckDirectXPath);
}

void TfrmMain::browseFolder(QLineEdit* field, const char* title, FolderCheck check)
{
    dlgFolder_->setTitle(title);
    dlgFolder_->setFolder(field->text().toStdString());
    if (!dlgFolder_->Execute())
        return;
    if ((*engine_.*check)(dlgFolder_->Folder()))
        field->setText(QString::fromStdString(dlgFolder_->Folder()));
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the default button wherever the focus is, unless a button takes it itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ui_->btGo->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::string TfrmMain::vexilFolder() const
{
    return ui_->edVexil->text().toStdString();
}

std::string TfrmMain::directXFolder() const
{
    return ui_->edDirectX->text().toStdString();
}

void TfrmMain::clearLog()
{
    ui_->memoLog->clear();
    QTextOption left = ui_->memoLog->document()->defaultTextOption();
    left.setAlignment(Qt::AlignLeft);
    ui_->memoLog->document()->setDefaultTextOption(left);
    pendingLog_.clear();
    logLines_ = 0;
}

void TfrmMain::appendLog(const std::string& line)
{
    pendingLog_.push_back(QString::fromStdString(line));
    // A run hands its thousands of lines over a few times a second, so that its log is seen to
    // grow, and the rest at its end: each insertion and each scroll to the newest line lays the
    // log out again. Lines outside a run go in at once.
    if (!busy_ || !sinceFlush_.isValid() || sinceFlush_.elapsed() >= 100)
        flushLog();
}

void TfrmMain::flushLog()
{
    if (pendingLog_.empty())
        return;
    // Inserted as plain text: registry data is never taken for markup.
    QTextCursor cursor(ui_->memoLog->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    for (const QString& line : pendingLog_) {
        if (logLines_ != 0)
            cursor.insertBlock();
        cursor.insertText(line);
        logLines_ = logLines_ < 0 ? logLines_ : logLines_ + 1;
    }
    cursor.endEditBlock();
    pendingLog_.clear();
    // Like the platform's memo, the log follows its newest line.
    ui_->memoLog->setTextCursor(cursor);
    ui_->memoLog->ensureCursorVisible();
    if (busy_)
        ui_->memoLog->viewport()->repaint();
    sinceFlush_.start();
}

void TfrmMain::setBusy(bool busy)
{
    busy_ = busy;
    sinceFlush_.invalidate();
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        flushLog();
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace vexil::installer
