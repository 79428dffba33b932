#pragma once

// A program's command line, read with QCommandLineParser: --help and --version, the program's
// own options, and one way to refuse a bad one. Reading needs no application object, so that
// --help and --version work without a display.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexil::app {

// The exit code of a command line that cannot be read.
inline constexpr int badArgumentsExitCode = 2;

class CommandLine {
public:
    // `program` names the program in usage, messages and --version; `summary` is the line under
    // the usage.
    CommandLine(std::string program, const QString& summary);

    const std::string& program() const { return program_; }

    // Declared before parse(), in the order --help lists them.
    void addOption(const QCommandLineOption& option);
    void addPositionalArgument(const QString& name, const QString& description, const QString& syntax = {});
    // Arguments beyond this many are refused (default none).
    void setMaxPositionalArguments(int count) { maxPositional_ = count; }
    // The exit codes --help lists.
    void addExitCode(int code, const QString& meaning);
    // A windowed program: Qt's own options (-platform name, -style name, -reverse, ...) are read
    // past, unlisted, and left to the application object.
    void acceptQtOptions();

    // Reads the arguments. A value ends the program at once with that exit code: 0 after --help or
    // --version has been printed to standard output, badArgumentsExitCode after refuse().
    [[nodiscard]] std::optional<int> parse(int argc, const char* const* argv);

    // For a value the program itself finds wrong: one line on standard error that names it and
    // says why, then the hint to --help. Returns badArgumentsExitCode.
    int refuse(const QString& reason) const;

    bool isSet(const QString& name) const { return parser_.isSet(name); }
    QString value(const QString& name) const { return parser_.value(name); }
    QStringList positionalArguments() const { return parser_.positionalArguments(); }
    // A value that names a file, with the bytes it was given (path_text.h).
    std::string pathValue(const QString& name) const;

    QString helpText() const;
    QString versionText() const;

private:
    std::string program_;
    QCommandLineParser parser_;
    std::vector<std::pair<int, QString>> exitCodes_;
    QStringList usageArguments_;
    int maxPositional_ = 0;
};

}  // namespace vexil::app
