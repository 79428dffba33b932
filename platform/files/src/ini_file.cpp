/*
 * Reads and changes single values of an INI file without disturbing the rest of its text. Both
 * operations load the whole file, cut it into lines that are views into the loaded string, and
 * search those lines for the section and key. A read copies the value out, while a write rebuilds
 * the full content around the one changed or added line and hands it to the atomic writer. Nothing
 * is cached between calls, so each one sees the file as it is on disk then.
 */
#include <vexil/files/ini_file.h>

#include <vexil/files/atomic_file.h>
#include <vexil/files/path_mapper.h>

#include <optional>
#include <string_view>
#include <vector>

namespace vexil::files {

namespace {

// Both views point into the string given to splitLines, which must outlive them unchanged. Joining
// every text and end in order gives back the exact content.
struct Line {
    std::string_view text;  // without its line end
    std::string_view end;   // "\n", "\r\n" or nothing (last line)
};

std::vector<Line> splitLines(std::string_view content)
{
    std::vector<Line> lines;
    size_t start = 0;
    // Content that ends with a newline yields no extra empty line: "a\r\nb" and "a\r\nb\n" both
    // give two lines, and only the end of the second differs.
    while (start < content.size()) {
        size_t newline = content.find('\n', start);
        if (newline == std::string_view::npos) {
            lines.push_back({content.substr(start), {}});
            break;
        }
        size_t textEnd = newline;
        if (textEnd > start && content[textEnd - 1] == '\r')
            --textEnd;
        lines.push_back({content.substr(start, textEnd - start), content.substr(textEnd, newline + 1 - textEnd)});
        start = newline + 1;
    }
    return lines;
}

std::string_view trim(std::string_view text)
{
    const char* blanks = " \t";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The section name of a "[name]" line.
std::optional<std::string_view> sectionName(std::string_view line)
{
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    // The last bracket closes the name, so "[a]b]" names "a]b" and text after it is ignored.
    // Without a closing bracket the rest of the line is the name.
    size_t close = line.rfind(']');
    return trim(close == std::string_view::npos ? line : line.substr(0, close));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view line)
{
    std::string_view trimmed = trim(line);
    if (trimmed.empty() || trimmed.front() == ';')
        return std::nullopt;
    // The first equals sign splits the line, so "a=b=c" has the key "a" and the value "b=c".
    size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return KeyLine{trim(trimmed.substr(0, equals)), trim(trimmed.substr(equals + 1))};
}

// Where a key lives: the line of its section header and of the key itself, if any.
struct Location {
    std::optional<size_t> section;
    std::optional<size_t> key;
    // Meaningful only when `section` is set. It starts at the header, so a key added to an empty
    // section lands right below it.
    size_t lastContentLine = 0;  // the section's last non-blank line
};

Location locate(const std::vector<Line>& lines, const std::string& section, const std::string& key)
{
    Location where;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto name = sectionName(lines[i].text)) {
            if (inSection)
                break;  // the first section of that name is the one that counts
            if (sameNameIgnoringCase(*name, section)) {
                inSection = true;
                where.section = i;
                where.lastContentLine = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!trim(lines[i].text).empty())
            where.lastContentLine = i;
        // The first match wins over later duplicates, but the scan goes on because lastContentLine
        // must still reach the section's end.
        if (auto entry = keyLine(lines[i].text); entry && !where.key && sameNameIgnoringCase(entry->key, key))
            where.key = i;
    }
    return where;
}

}  // namespace

// The message names only the file; the cause is kept apart in reason_.
IniWriteError::IniWriteError(const std::filesystem::path& file, std::string reason)
    : std::runtime_error("Unable to write to " + file.string()), reason_(std::move(reason))
{
}

IniFile::IniFile(std::filesystem::path file) : file_(std::move(file)) {}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const
{
    std::string content;
    if (!readWholeFile(file_, content).ok)
        return defaultValue;
    std::vector<Line> lines = splitLines(content);
    Location where = locate(lines, section, key);
    // A key with an empty value is still found and returns an empty string, not the default.
    if (!where.key)
        return defaultValue;
    return std::string(keyLine(lines[*where.key].text)->value);
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value)
{
    // A file that is there but cannot be read is not written over: its other keys would be lost.
    std::string content;
    const FileRead read = readWholeFile(file_, content);
    // A missing file passes as empty content, which leads to the branch that appends a new
    // section.
    if (!read.ok && read.error.errorNumber != ENOENT)
        throw IniWriteError(file_, "it cannot be read (" + read.error.reason() + ")");
    std::vector<Line> lines = splitLines(content);
    // New lines take the file's own line end; a new file gets the Windows one.
    std::string_view newline = "\r\n";
    if (!lines.empty() && !lines.front().end.empty())
        newline = lines.front().end;

    Location where = locate(lines, section, key);
    std::string result;
    auto appendLine = [&](std::string_view text, std::string_view end) {
        result.append(text);
        result.append(end);
    };
    if (where.key) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i == *where.key) {
                // The key keeps its spelling in the file, but blanks around it go: "  Name = old"
                // becomes "Name=new".
                std::string_view stored = keyLine(lines[i].text)->key;
                appendLine(std::string(stored) + "=" + value, lines[i].end);
            } else {
                appendLine(lines[i].text, lines[i].end);
            }
        }
    } else if (where.section) {
        for (size_t i = 0; i < lines.size(); ++i) {
            bool insertAfter = i == where.lastContentLine;
            // A last line without a line end gets one first, or the new key would be glued to it.
            // Blank lines before the next section stay below the added key.
            appendLine(lines[i].text, lines[i].end.empty() && insertAfter ? newline : lines[i].end);
            if (insertAfter)
                appendLine(key + "=" + value, newline);
        }
    } else {
        result = content;
        // The first newline finishes an open last line and the second leaves a blank line before
        // the header: "x=1" becomes "x=1", an empty line, then the section. An empty file gets
        // neither.
        if (!result.empty() && result.back() != '\n')
            result += newline;
        if (!result.empty())
            result += newline;
        appendLine("[" + section + "]", newline);
        appendLine(key + "=" + value, newline);
    }

    if (Result<void, FileFailure> written = writeFileAtomically(file_, result); !written.ok)
        throw IniWriteError(file_, std::move(written.error.reason));
}

}  // namespace vexil::files
