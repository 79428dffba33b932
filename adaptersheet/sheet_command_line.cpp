/*
 * Turns the program's arguments into a CommandLineOutcome, which holds either text and an exit
 * code or a ReportRequest to run. One table of options serves both sides: readCommandLine looks
 * each argument up in it, and helpText lays out the same rows in columns. The first argument that
 * cannot be read ends the parsing with a refusal; help, version and the request are settled only
 * after the loop has taken every argument. Nothing is printed or opened here, and no state
 * outlives a call.
 */
#include "sheet_command_line.h"

#include "report_json.h"

#include <vexil_version.h>

#include <algorithm>
#include <string_view>

namespace vexil::adaptersheet {

namespace {

constexpr std::string_view program = "AdapterSheet";

struct Option {
    const char* shortName;  // "" for none
    const char* name;
    const char* valueName;  // "" for an option without a value
    const char* description;
};

// A new row is found by findOption and listed by helpText at once, but it has no effect until the
// chain of name comparisons in readCommandLine handles it too.
constexpr Option options[] = {
    {"h", "help", "", "Show this help and exit."},
    {"", "version", "", "Show the program's name and version and exit."},
    {"", "output", "FILE", "Write the report to FILE instead of DeviceCaps.html; - for standard output."},
    {"", "json", "", "Write the records as one JSON document (to standard output without --output)."},
};

struct ExitCodeLine {
    int code;
    const char* meaning;
};

constexpr ExitCodeLine exitCodes[] = {
    {exitReportWritten, "the report was written"},
    {badArgumentsExitCode, "a bad option or value"},
    {exitNoDirect3D, "no Direct3D object"},
    {exitCapsFailed, "the capabilities of an adapter could not be read"},
    {exitIdentifierFailed, "the identity of an adapter could not be read"},
    {exitReportNotWritten, "the report could not be written"},
};

// Compares whole names, so "--out" does not stand for "--output". An empty short name would match
// the first row without a short form; readCommandLine refuses a lone "-" before it gets here. The
// pointer is into the constant table and stays valid.
const Option* findOption(std::string_view name, bool isShort)
{
    for (const Option& option : options) {
        if (name == (isShort ? option.shortName : option.name))
            return &option;
    }
    return nullptr;
}

// Lays the words of `text` out from column `column` in lines up to 80 characters wide.
void appendWrapped(std::string& out, std::string_view text, std::size_t column)
{
    std::size_t width = column;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The space before the word counts too: at width 70 a word of 8 letters still fits (70 + 1
        // + 8 = 79), one of 9 starts a new line. The first word of a line is never moved, so a
        // word longer than the line stands alone.
        if (!first && width + 1 + word.size() > 79) {
            out += '\n';
            out.append(column, ' ');
            width = column;
            first = true;
        }
        if (!first) {
            out += ' ';
            ++width;
        }
        out += word;
        width += word.size();
        first = false;
    }
    out += '\n';
}

std::string optionSyntax(const Option& option)
{
    std::string syntax = *option.shortName ? std::string("-") + option.shortName + ", " : std::string();
    syntax += std::string("--") + option.name;
    if (*option.valueName)
        syntax += std::string(" <") + option.valueName + ">";
    return syntax;
}

// A set exit code ends the program, so the request left at its defaults here is not run.
CommandLineOutcome refusal(std::string_view reason)
{
    CommandLineOutcome outcome;
    outcome.exitCode = badArgumentsExitCode;
    outcome.err = std::string(program) + ": " + std::string(reason) + "\nTry '" + std::string(program) + " --help'.\n";
    return outcome;
}

}  // namespace

std::string helpText(ExitCodeForm form)
{
    std::string text = "Usage: " + std::string(program) + " [options]\n";
    text += "Writes the identity and capabilities of every display adapter (Direct3D 8 HAL) as a report.\n\nOptions:\n";
    std::size_t column = 0;
    for (const Option& option : options)
        column = std::max(column, optionSyntax(option).size());
    // The longest syntax, "--output <FILE>", has 15 characters, so descriptions start at column
    // 19. "--json" then gets 19 - 2 - 6 = 11 spaces of padding; the unsigned subtraction cannot
    // wrap, as the column is at least 4 more than any syntax.
    column += 4;  // two spaces before the syntax, two after the longest
    for (const Option& option : options) {
        const std::string syntax = optionSyntax(option);
        text += "  " + syntax;
        text.append(column - 2 - syntax.size(), ' ');
        appendWrapped(text, option.description, column);
    }
    text += "\nExit codes:\n";
    for (const ExitCodeLine& line : exitCodes) {
        const bool negative = line.code < 0;
        // A Linux exit status keeps only the low 8 bits: -4 is shown as 252, with (-4) after it.
        const int shown = negative && form == ExitCodeForm::linuxStatus ? 256 + line.code : line.code;
        text += "  " + std::to_string(shown) + "  " + line.meaning;
        if (negative && form == ExitCodeForm::linuxStatus)
            text += " (" + std::to_string(line.code) + ")";
        text += '\n';
    }
    return text;
}

CommandLineOutcome readCommandLine(std::span<const std::string> arguments, ExitCodeForm form)
{
    bool help = false, version = false, json = false;
    // Left empty without --output, which keeps "not given" apart from an empty value. A repeated
    // --output replaces the earlier one.
    std::optional<std::string> output;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with('-'))
            return refusal("Unexpected argument '" + std::string(argument) + "'.");
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // --name, --name=value, or -h.
        const bool isShort = !argument.starts_with("--");
        std::string_view name = argument.substr(isShort ? 1 : 2);
        std::optional<std::string_view> inlineValue;
        // Only long options are split, at the first '=': "--output=a=b.html" gives the value
        // "a=b.html", while "-h=x" is looked up whole and is unknown.
        if (const std::size_t equals = name.find('='); !isShort && equals != std::string_view::npos) {
            inlineValue = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        const Option* option = findOption(name, isShort);
        if (!option)
            return refusal("Unknown option '" + std::string(name) + "'.");
        std::string value;
        // The next argument is taken as the value whatever it starts with, which is how "-" gets
        // through after --output.
        if (*option->valueName) {
            if (inlineValue)
                value = *inlineValue;
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return refusal("Missing value after '" + std::string(argument) + "'.");
        } else if (inlineValue) {
            return refusal("Unexpected value after '--" + std::string(name) + "'.");
        }

        const std::string_view which = option->name;
        if (which == "help")
            help = true;
        else if (which == "version")
            version = true;
        else if (which == "json")
            json = true;
        else if (which == "output")
            output = value;
    }

    CommandLineOutcome outcome;
    // A bad argument anywhere wins over --help, as it ended the loop above.
    if (help) {
        outcome.exitCode = 0;
        outcome.out = helpText(form);
        return outcome;
    }
    if (version) {
        outcome.exitCode = 0;
        outcome.out = std::string(program) + " " + VEXIL_VERSION_STRING + "\n";
        return outcome;
    }
    if (output && output->empty())
        return refusal("Bad value '' for --output: give a file name, or - for standard output.");
    outcome.request.json = json ? reportJson : nullptr;
    // --json alone goes to standard output without counting as a chosen name; with neither option
    // the request keeps its default file.
    if (output) {
        outcome.request.output = *output;
        outcome.request.chosenOutput = true;
    } else if (json)
        outcome.request.output = "-";
    return outcome;
}

}  // namespace vexil::adaptersheet
