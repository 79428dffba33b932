#include "Main.h"

#include "ui_Main.h"

#include <vexil/app/application.h>
#include <vexil/app/guarded.h>
#include <vexil/files/ini_file.h>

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

namespace {

const char* const kSection = "Paths";
const char* const kLibraries[] = {"D3DX81ab.dll", "MPPSDK.dll"};

}  // namespace

TfrmMain::TfrmMain(InstallerEnvironment environment, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TfrmMain>()), environment_(std::move(environment))
{
    ui_->setupUi(this);
    memoLog = ui_->memoLog;
    btGo = ui_->btGo;
    edVexil = ui_->edVexil;
    btVexil = ui_->btVexil;
    Label1 = ui_->Label1;
    Label2 = ui_->Label2;
    edDirectX = ui_->edDirectX;
    btDirectX = ui_->btDirectX;
    btGoForReal = ui_->btGoForReal;

    // A fixed single border: the window keeps its size and place.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedSize(507, 365);
    move(214, 125);
    initInstallerResources();
    QIcon icon;
    icon.addFile(QStringLiteral(":/installer/installer_32.xpm"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/installer/installer_16.xpm"), QSize(16, 16));
    setWindowIcon(icon);

    // The log and the folder fields sit on the button face, like the window.
    for (QWidget* field :
         {static_cast<QWidget*>(memoLog), static_cast<QWidget*>(edVexil), static_cast<QWidget*>(edDirectX)}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Button));
        field->setPalette(palette);
    }
    // The welcome text was laid out for the original face; the faces that stand in for it wrap
    // some lines, and its end would be cut off below the memo without a way to scroll there.
    // The scroll bar shows only then (the form file asks for it as needed).
    QTextOption centred = memoLog->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    centred.setWrapMode(QTextOption::WordWrap);
    memoLog->document()->setDefaultTextOption(centred);

    dlgFolder = new TFolderBrowser(this);
    dlgFolder->setBrowseFlags({});
    dlgFolder->setTitle("Select folder");
    dlgFolder->setPaths(environment_.files.paths());

    connect(btGo, &QPushButton::clicked, this, app::guarded([this] { btGoClick(btGo); }));
    connect(btGoForReal, &QPushButton::clicked, this, app::guarded([this] { btGoForRealClick(btGoForReal); }));
    connect(btVexil, &QToolButton::clicked, this, app::guarded([this] { btVexilClick(btVexil); }));
    connect(btDirectX, &QToolButton::clicked, this, app::guarded([this] { btDirectXClick(btDirectX); }));

    settingsFile_ = settingsFileFor(environment_.files.programFile(), environment_.settingsPlaces);
    FormCreate(this);
}

TfrmMain::~TfrmMain()
{
    app::guarded([this] { FormDestroy(this); })();
}

void TfrmMain::FormCreate(QObject*)
{
    EngineHost& host = *this;
    engine_ = std::make_unique<InstallEngine>(host, environment_.files, environment_.openRegistry);
    const std::string folder = environment_.files.programFolder();
    files::IniFile settings(settingsFile());
    edVexil->setText(QString::fromStdString(settings.readString(kSection, "Vexil", folder)));
    edDirectX->setText(QString::fromStdString(settings.readString(kSection, "DirectX", folder + "directx8")));
}

void TfrmMain::FormDestroy(QObject*)
{
    // The user's configuration folder may not have a folder for us yet. Should it fail, writing
    // reports the file that could not be written.
    std::error_code ignored;
    std::filesystem::create_directories(settingsFile_.parent_path(), ignored);
    files::IniFile settings(settingsFile());
    settings.writeString(kSection, "Vexil", edVexil->text().toStdString());
    settings.writeString(kSection, "DirectX", edDirectX->text().toStdString());
}

void TfrmMain::btGoClick(QObject*)
{
    engine_->RunInstall(false);
}

void TfrmMain::btGoForRealClick(QObject*)
{
    engine_->RunInstall(true);

    const files::FileSystem& files = environment_.files;
    const std::string source = files.programFolder() + "DLLs\\";
    if (!files.fileExists(source + kLibraries[0]))
        return;
    app::MessageAnswer answer = app::Application::instance().messageBox(
        {"Do you want to copy the needed DLLs to your System32 directory now?", "Confirm", app::MessageIcon::question,
         app::MessageButtons::yesNo, nullptr});
    if (answer != app::MessageAnswer::yes)
        return;
    std::string system = files.systemDirectory();
    if (system.empty() || system.back() != '\\')
        system += '\\';
    // Copies that fail go unreported.
    for (const char* library : kLibraries)
        files.copyFile(source + library, system + library);
}

void TfrmMain::btVexilClick(QObject*)
{
    browseFolder(edVexil, "Select Vexil source path", &InstallEngine::CheckVexilPath);
}

void TfrmMain::btDirectXClick(QObject*)
{
    browseFolder(edDirectX, "Select DirectX JEDI path", &InstallEngine::CheckDirectXPath);
}

void TfrmMain::browseFolder(QLineEdit* field, const char* title, FolderCheck check)
{
    dlgFolder->setTitle(title);
    dlgFolder->setFolder(field->text().toStdString());
    if (!dlgFolder->Execute())
        return;
    if ((*engine_.*check)(dlgFolder->Folder()))
        field->setText(QString::fromStdString(dlgFolder->Folder()));
}

void TfrmMain::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the default button wherever the focus is, unless a button takes it itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btGo->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::string TfrmMain::vexilFolder() const
{
    return edVexil->text().toStdString();
}

std::string TfrmMain::directXFolder() const
{
    return edDirectX->text().toStdString();
}

void TfrmMain::clearLog()
{
    memoLog->clear();
    QTextOption left = memoLog->document()->defaultTextOption();
    left.setAlignment(Qt::AlignLeft);
    memoLog->document()->setDefaultTextOption(left);
    logLines_ = 0;
}

void TfrmMain::appendLog(const std::string& line)
{
    // Inserted as plain text: registry data is never taken for markup.
    QTextCursor cursor(memoLog->document());
    cursor.movePosition(QTextCursor::End);
    if (logLines_ != 0)
        cursor.insertBlock();
    cursor.insertText(QString::fromStdString(line));
    // Like the platform's memo, the log follows its newest line.
    memoLog->setTextCursor(cursor);
    memoLog->ensureCursorVisible();
    logLines_ = logLines_ < 0 ? logLines_ : logLines_ + 1;
}

void TfrmMain::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace vexil::installer
