/*
 * Parses a program's arguments and prints its help, version and error texts. Options, positional
 * arguments and exit codes have to be declared before parse() runs, since both the parsing and the
 * help text draw on them. Arguments are decoded into QString on the way in and encoded again on
 * the way out, so file names keep their exact bytes. Nothing here ends the process: the caller
 * gets an exit code to return.
 */
#include <vexil/app/command_line.h>
#include <vexil/app/path_text.h>

#include <vexil_version.h>

#include <cstdio>

namespace vexil::app {

namespace {

void write(std::FILE* stream, const QString& text)
{
    // A file name in the text goes out with the bytes it came in with.
    std::fputs(encodePath(text).c_str(), stream);
    std::fflush(stream);
}

// The options QGuiApplication and QApplication read themselves, with a value or without.
const char* const qtOptionsWithValue[] = {
    "platform",      "platformpluginpath",
    "platformtheme", "plugin",
    "qmljsdebugger", "qwindowgeometry",
    "geometry",      "qwindowicon",
    "icon",          "qwindowtitle",
    "title",         "display",
    "name",          "session",
    "style",         "stylesheet",
};
const char* const qtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

}  // namespace

CommandLine::CommandLine(std::string program, const QString& summary) : program_(std::move(program))
{
    parser_.setApplicationDescription(summary);
    parser_.addOption({{"h", "help"}, "Show this help and exit."});
    parser_.addOption({"version", "Show the program's name and version and exit."});
}

void CommandLine::addOption(const QCommandLineOption& option)
{
    parser_.addOption(option);
}

void CommandLine::addPositionalArgument(const QString& name, const QString& description, const QString& syntax)
{
    parser_.addPositionalArgument(name, description, syntax);
    // Kept apart from the parser because helpText() builds its own usage line.
    usageArguments_ << (syntax.isEmpty() ? name : syntax);
}

void CommandLine::addExitCode(int code, const QString& meaning)
{
    exitCodes_.emplace_back(code, meaning);
}

// The dash mode holds for the whole parser: "-ab" is then one option named "ab", not "-a" with
// "-b". Call this before parse(), or Qt's options are refused as unknown.
void CommandLine::acceptQtOptions()
{
    // Qt's options begin with one dash and are whole words ("-platform offscreen").
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char* name : qtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser_.addOption(option);
    }
    for (const char* name : qtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser_.addOption(option);
    }
}

// Returns the exit code when the program should stop, 0 after help or version, and nullopt when it
// should go on.
std::optional<int> CommandLine::parse(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << decodePath(argv[i]);
    // Qt takes the first entry as the program's name and skips it, so an empty argv still needs
    // one.
    if (arguments.isEmpty())
        arguments << QString::fromStdString(program_);
    if (!parser_.parse(arguments))
        return refuse(parser_.errorText());
    const QStringList positional = parser_.positionalArguments();
    // With a maximum of 1, "a b" gives two, and positional[1], "b", is named as the first too
    // many. This comes before the help check, so surplus arguments are refused even beside --help.
    if (positional.size() > maxPositional_)
        return refuse(QStringLiteral("Unexpected argument '%1'.").arg(positional[maxPositional_]));
    if (parser_.isSet("help")) {
        write(stdout, helpText());
        return 0;
    }
    if (parser_.isSet("version")) {
        write(stdout, versionText());
        return 0;
    }
    return std::nullopt;
}

int CommandLine::refuse(const QString& reason) const
{
    const QString program = QString::fromStdString(program_);
    // Both values go in with one arg() call, so a "%1" inside the reason is left as it is.
    write(stderr, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, reason));
    return badArgumentsExitCode;
}

QString CommandLine::helpText() const
{
    // Qt's text names the program file as the application object knows it, or not at all
    // before there is one; the usage line names the program.
    QString text = parser_.helpText();
    QString usage = QStringLiteral("Usage: %1 [options]").arg(QString::fromStdString(program_));
    for (const QString& argument : usageArguments_)
        usage += ' ' + argument;
    // Only the first line, up to its newline, is swapped; Qt's description and option list stay.
    text.replace(0, text.indexOf('\n'), usage);
    if (!exitCodes_.empty()) {
        if (!text.endsWith('\n'))
            text += '\n';
        text += QStringLiteral("\nExit codes:\n");
        for (const auto& [code, meaning] : exitCodes_)
            text += QStringLiteral("  %1  %2\n").arg(code).arg(meaning);
    }
    return text;
}

// Undoes the decoding in parse(): a stray byte 0xFF, held as 0xDCFF, comes back as 0xFF.
std::string CommandLine::pathValue(const QString& name) const
{
    return encodePath(parser_.value(name));
}

QString CommandLine::versionText() const
{
    return QStringLiteral("%1 %2\n").arg(QString::fromStdString(program_), QStringLiteral(VEXIL_VERSION_STRING));
}

}  // namespace vexil::app
