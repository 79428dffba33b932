/*
 * Runs the installer from the command line, with the console in place of the window.
 * runFromCommandLine checks the options, finds the prefix and folders, and drives an InstallEngine
 * whose log goes through ConsoleHost and whose message boxes go through ConsoleMessages. What the
 * engine throws or reports afterwards becomes the exit code, so a script can tell the outcomes
 * apart. Libraries are copied last, and only after an apply run that was confirmed and not
 * disturbed by Wine.
 */
#include "script_run.h"

#include "folder_settings.h"
#include "install_engine.h"
#include "libraries.h"

#include <vexil/app/application.h>

#include <QString>

#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

namespace vexil::installer {

namespace fs = std::filesystem;

namespace {

// The names carry no dashes, as the refusals below put "--" in front of them.
const QString optionPreview = QStringLiteral("preview");
const QString optionApply = QStringLiteral("apply");
const QString optionPrefix = QStringLiteral("prefix");
const QString optionKitFolder = QStringLiteral("kit-folder");
const QString optionHeadersFolder = QStringLiteral("headers-folder");
const QString optionCopyLibraries = QStringLiteral("copy-libraries");
const QString optionYes = QStringLiteral("yes");

// Flushes after each line, so that a log sent to a file or pipe can be followed while the run
// lasts.
void writeLine(std::FILE* stream, const std::string& line)
{
    std::fputs((line + "\n").c_str(), stream);
    std::fflush(stream);
}

// The window's fields and log, on the console.
class ConsoleHost : public EngineHost {
public:
    ConsoleHost(Folders folders, std::FILE* log) : folders_(std::move(folders)), log_(log) {}

    std::string vexilFolder() const override { return folders_.vexil; }
    std::string directXFolder() const override { return folders_.directX; }
    void clearLog() override {}
    void appendLog(const std::string& line) override { writeLine(log_, line); }
    void setBusy(bool) override {}

private:
    Folders folders_;
    std::FILE* log_;
};

// The window's message boxes, on the console. The one question of a run, the apply
// confirmation, is answered by --yes or by the person at the terminal.
class ConsoleMessages : public app::MessagePresenter {
public:
    // Keeps a reference to the console, which must therefore outlive this object.
    ConsoleMessages(bool confirmed, const ScriptConsole& console) : confirmed_(confirmed), console_(console) {}

    // Anything but a yes/no question is printed and answered with ok at once, so a message never
    // holds up a script.
    app::MessageAnswer show(const app::MessageRequest& request) override
    {
        if (request.buttons != app::MessageButtons::yesNo) {
            writeLine(console_.messages, request.text);
            return app::MessageAnswer::ok;
        }
        // With --yes the question is neither printed nor asked, and declined_ stays false.
        if (confirmed_)
            return app::MessageAnswer::yes;
        // No value means that nobody could be asked, which is different from a person saying no:
        // only the first gets the hint about --yes.
        const std::optional<bool> answer = console_.ask ? console_.ask(request.text) : std::nullopt;
        if (!answer) {
            writeLine(console_.messages,
                      "VexilInstaller: --apply changes the Delphi set up and no one is here to "
                      "confirm it: give --yes, or run it on a terminal. Nothing was changed.");
        }
        // Both a missing answer and a plain no count as declined, and runFromCommandLine turns
        // that into scriptNotConfirmed.
        declined_ = !answer || !*answer;
        return declined_ ? app::MessageAnswer::no : app::MessageAnswer::yes;
    }

    bool declined() const { return declined_; }

private:
    bool confirmed_;
    const ScriptConsole& console_;
    bool declined_ = false;
};

// Puts the console's message boxes in place of the application's for one run.
class PresenterScope {
public:
    // setMessagePresenter hands back the presenter it replaces, which the destructor puts back on
    // every way out of the run, exceptions included.
    explicit PresenterScope(std::shared_ptr<app::MessagePresenter> presenter)
        : previous_(app::Application::instance().setMessagePresenter(std::move(presenter)))
    {
    }
    ~PresenterScope() { app::Application::instance().setMessagePresenter(previous_); }
    // A copy would put the old presenter back when it is destroyed, while the run may still need
    // the console's.
    PresenterScope(const PresenterScope&) = delete;
    PresenterScope& operator=(const PresenterScope&) = delete;

private:
    std::shared_ptr<app::MessagePresenter> previous_;
};

}  // namespace

void declareScriptOptions(app::CommandLine& commandLine)
{
    commandLine.addOption({optionPreview, "Log what Go! would change, without a window, and change nothing."});
    commandLine.addOption({optionApply, "Make the changes of Go!, without a window."});
    commandLine.addOption(
        {optionPrefix, "The Wine prefix to work on (default: WINEPREFIX, else ~/.wine).", QStringLiteral("DIR")});
    commandLine.addOption(
        {optionKitFolder, "The kit's source folder (default: the remembered one).", QStringLiteral("DIR")});
    commandLine.addOption({optionHeadersFolder, "The fixed DirectX headers' folder (default: the remembered one).",
                           QStringLiteral("DIR")});
    commandLine.addOption({optionCopyLibraries, "With --apply: copy the needed DLLs to the system folder."});
    commandLine.addOption({optionYes, "With --apply: answer the confirmation with yes."});
    commandLine.addExitCode(scriptDone, "the window was closed, or the run is done");
    commandLine.addExitCode(scriptFailed, "no display, or the run failed (folder check, registry file)");
    commandLine.addExitCode(app::badArgumentsExitCode, "a bad option or value");
    commandLine.addExitCode(scriptWineRunning,
                            "Wine runs in the prefix: nothing was changed (or it started as the change was written)");
    commandLine.addExitCode(scriptNotConfirmed, "the apply run was not confirmed: nothing was changed");
    commandLine.addExitCode(scriptBusy, "another run is working on this prefix: nothing was changed");
    commandLine.addExitCode(scriptIncomplete,
                            "the run was done but for some files: a package file that could not be removed, or a "
                            "library that could not be copied (the log says which and why)");
}

ScriptConsole terminalConsole()
{
    ScriptConsole console;
    // The question goes to stderr and the answer comes from stdin, so both must be terminals;
    // stdout may be redirected without losing the prompt.
    console.ask = [](const std::string& question) -> std::optional<bool> {
        if (!::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO))
            return std::nullopt;
        std::fputs((question + "\nContinue? [y/N] ").c_str(), stderr);
        std::fflush(stderr);
        std::string answer;
        // At the end of input the answer stays empty, which counts as no.
        std::getline(std::cin, answer);
        return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
    };
    return console;
}

// Returns no value when neither mode is asked for, which leaves the start to the window; otherwise
// the value is the exit code. Options are checked before any service is made, so a refused command
// line touches no prefix.
std::optional<int> runFromCommandLine(const app::CommandLine& commandLine,
                                      const std::function<Services(const std::filesystem::path& prefix)>& servicesFor,
                                      const ScriptConsole& console)
{
    const bool preview = commandLine.isSet(optionPreview);
    const bool apply = commandLine.isSet(optionApply);
    if (!preview && !apply) {
        for (const QString& name :
             {optionPrefix, optionKitFolder, optionHeadersFolder, optionCopyLibraries, optionYes}) {
            // An option that would have no effect is refused: --yes alone is an error and does not
            // quietly open the window.
            if (commandLine.isSet(name))
                return commandLine.refuse(QStringLiteral("--%1 needs --preview or --apply.").arg(name));
        }
        return std::nullopt;
    }
    if (preview && apply)
        return commandLine.refuse(QStringLiteral("--preview and --apply exclude each other: choose one."));
    for (const QString& name : {optionCopyLibraries, optionYes}) {
        if (preview && commandLine.isSet(name))
            return commandLine.refuse(QStringLiteral("--%1 goes with --apply, not with --preview.").arg(name));
    }

    std::filesystem::path prefix;
    if (commandLine.isSet(optionPrefix))
        prefix = commandLine.pathValue(optionPrefix);
    const Services services = servicesFor(prefix);
    // A prefix that is not there is named first: the folders would be looked for in it.
    std::error_code ec;
    // A folder counts as a prefix only if it holds system.reg. The calls with ec report an
    // unreadable path as absent and do not throw.
    if (!services.prefix.empty() &&
        (!fs::is_directory(services.prefix, ec) || !fs::is_regular_file(services.prefix / "system.reg", ec))) {
        writeLine(console.messages, noPrefixMessage(services.prefix));
        return scriptFailed;
    }
    // The folders as the window starts with them; the settings file is only read.
    const fs::path settings = settingsFileFor(services.files.programFile(), services.settingsPlaces);
    Folders folders;
    try {
        // The owner's identity lasts only for this block, that is, for reading the settings.
        const files::OwnerIdentity asOwner = actAsPrefixOwnerFor(settings, services.prefix);
        folders = readFolders(settings, services.files);
    } catch (const std::exception& error) {
        writeLine(console.messages, error.what());
        return scriptFailed;
    }
    // Applied after the settings are read, so a folder given as an option wins over the remembered
    // one for this run.
    if (commandLine.isSet(optionKitFolder))
        folders.vexil = commandLine.pathValue(optionKitFolder);
    if (commandLine.isSet(optionHeadersFolder))
        folders.directX = commandLine.pathValue(optionHeadersFolder);

    ConsoleHost host(folders, console.log);
    auto messages = std::make_shared<ConsoleMessages>(commandLine.isSet(optionYes), console);
    // Held here as well as by the scope, because declined() is asked after the run.
    PresenterScope scope(messages);
    InstallEngine engine(host, services.files, services.openRegistry, services.prefix);
    try {
        // Checked here as well, so that a refused folder gives its exit code (the run checks
        // again and passes).
        if (!engine.CheckVexilPath(folders.vexil) || !engine.CheckDirectXPath(folders.directX))
            return scriptFailed;
        // With apply false this is the preview: the options checked above leave no third case.
        engine.RunInstall(apply);
    } catch (const registry::RegistryStoreError& error) {
        // This handler has to stand before the one for std::exception, which would otherwise take
        // the error and lose the kind that chooses the exit code.
        writeLine(console.messages, error.what());
        switch (error.failure().kind) {
        case registry::StoreFailureKind::wineRunning:
            return scriptWineRunning;
        case registry::StoreFailureKind::busy:
            return scriptBusy;
        case registry::StoreFailureKind::noPrefix:
        case registry::StoreFailureKind::readOnly:
        case registry::StoreFailureKind::unreadableFile:
        case registry::StoreFailureKind::unparsableFile:
        case registry::StoreFailureKind::unwritableFile:
            return scriptFailed;
        }
        return scriptFailed;
    } catch (const std::exception& error) {
        writeLine(console.messages, error.what());
        return scriptFailed;
    }
    // Asked first, as a declined run returns from RunInstall normally and would otherwise look
    // like a finished one.
    if (messages->declined())
        return scriptNotConfirmed;
    // Written, but a Wine that started in that moment may write its old copy back: the
    // message above says so, and a script must not take it for success.
    if (engine.wineStartedWhileWriting())
        return scriptWineRunning;
    // A package file left behind does not stop the library copy; it only changes the final exit
    // code.
    bool incomplete = engine.packageFilesNotRemoved() > 0;
    if (apply && commandLine.isSet(optionCopyLibraries)) {
        try {
            // Taken anew for the copy, so that files put into the prefix belong to its owner when
            // root runs this. It throws if the identity cannot be had, and then no library is
            // copied.
            const files::OwnerIdentity asOwner = actAsPrefixOwner(services.prefix);
            for (const LibraryCopy& copy : copyLibraries(services.files)) {
                writeLine(console.log, libraryLogLine(copy));
                // Once true, incomplete stays true: if the first copy fails and the second
                // succeeds, the result is still scriptIncomplete. The outcomes notFound and
                // skipped appear in the log only.
                incomplete = incomplete || copy.outcome == LibraryCopy::Outcome::failed;
            }
        } catch (const std::exception& error) {
            writeLine(console.messages, error.what());
            return scriptFailed;
        }
    }
    return incomplete ? scriptIncomplete : scriptDone;
}

}  // namespace vexil::installer
