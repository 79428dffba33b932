/*
 * Turns a hive back into the text of a registry file. Keys that did not change are copied from the
 * views left by the parser, so they come out byte for byte, while changed keys are put together
 * again from their pieces with a new time in the header and in the time line. Names, paths and
 * string data share one escaping routine, which differs only in the two quote characters it is
 * given. The views point into the text the hive was read from, so that text must live as long as
 * serializing runs.
 */
#include "hive_data.h"
#include "unicode.h"

#include <algorithm>
#include <cstdio>

namespace vexil::registry {

namespace {

bool isAsciiHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A text read from a file may end without a line break, and whatever follows would then join its
// last line. Empty output already counts as the start of a line.
void ensureLineStart(std::string& out)
{
    if (!out.empty() && out.back() != '\n')
        out.push_back('\n');
}

// The high half goes out without padding and the low half with eight digits, so the two read as
// one number: 0x1D0000000000A becomes 1d000 and 0000000a. Without the padding it would read as
// 1d000a.
std::string timeLine(FileTime time)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "#time=%x%08x\n", static_cast<unsigned>(time >> 32),
                  static_cast<unsigned>(time & 0xFFFFFFFFu));
    return buffer;
}

std::string secondsSince1970(FileTime time)
{
    // A time at or before the 1970 epoch gives 0 and is never subtracted. The division drops the
    // fraction of a second.
    FileTime seconds = time > fileTimeUnixEpoch ? (time - fileTimeUnixEpoch) / fileTimeTicksPerSecond : 0;
    return std::to_string(static_cast<unsigned>(seconds));
}

// Works on single UTF-16 units, so a surrogate pair becomes two escapes: U+1F600 is written as
// \xd83d\xde00. Besides the backslash, only quote1 and quote2 get a backslash in front; a caller
// with one quote character passes it twice.
void appendEscaped(std::string& out, std::u16string_view text, char quote1, char quote2)
{
    // Indexed by the control code, 0 to 31. A dot marks a code without a letter of its own, which
    // is written in octal instead.
    static const char controlEscapes[33] = ".......abtnvfr.............e....";
    char buffer[16];
    for (size_t i = 0; i < text.size(); ++i) {
        // A run of printable ASCII that needs no escape goes over in one step.
        size_t plain = i;
        while (plain < text.size() && text[plain] >= 32 && text[plain] <= 127 && text[plain] != '\\' &&
               text[plain] != quote1 && text[plain] != quote2)
            ++plain;
        if (plain > i) {
            appendAsciiRun(out, text.substr(i, plain - i));
            // The loop's own ++i then lands on the first character after the run.
            i = plain - 1;
            continue;
        }
        char16_t c = text[i];
        // Only a backslash or a quote character gets this far, since the run above took the other
        // printable ones.
        if (c >= 32 && c <= 127) {
            char ascii = static_cast<char>(c);
            if (ascii == '\\' || ascii == quote1 || ascii == quote2)
                out.push_back('\\');
            out.push_back(ascii);
            continue;
        }
        bool hasNext = i + 1 < text.size();
        char16_t next = hasNext ? text[i + 1] : 0;
        // 0xE9 before "a" is written as \x00e9a, but before "z" as \xe9z. At the end of the text
        // the short form is enough.
        if (c > 127) {
            // Wine reads up to four hex digits, so a following hex digit needs the long form.
            const char* format = hasNext && next < 128 && isAsciiHexDigit(next) ? "\\x%04x" : "\\x%x";
            std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(c));
            out += buffer;
        } else if (controlEscapes[c] != '.') {
            out.push_back('\\');
            out.push_back(controlEscapes[c]);
        } else {
            // A following octal digit would be read as part of the number, so all three digits are
            // written then: code 1 before "2" gives \0012, before "x" it gives \1x.
            const char* format = hasNext && next >= '0' && next <= '7' ? "\\%03o" : "\\%o";
            std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(c));
            out += buffer;
        }
    }
}

}  // namespace

std::string escapeRegistryString(std::u16string_view text, char quote1, char quote2)
{
    std::string out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text, quote1, quote2);
    return out;
}

// The header line puts the path between square brackets, so brackets within the path are escaped.
std::string escapeKeyPath(std::u16string_view path)
{
    return escapeRegistryString(path, '[', ']');
}

void appendValueLine(std::string& out, const HiveValue& value)
{
    // Only strings are ever written: UTF-16LE with its final 0.
    std::u16string text = stringUnits(value.data);
    // Only one final 0 is dropped. Further zeros belong to the data and go out as escapes.
    if (!text.empty() && text.back() == 0)
        text.pop_back();
    // The value without a name is the key's default value, written as a bare @ without quotes.
    if (value.name.empty()) {
        out += "@=";
    } else {
        out += '"';
        appendEscaped(out, value.name, '"', '"');
        out += "\"=";
    }
    out += '"';
    appendEscaped(out, text, '"', '"');
    out += "\"\n";
}

std::string Hive::serialize() const
{
    std::string out;
    // An eighth more than the text read leaves room for added lines without growing the buffer. A
    // hive that was not read from a text reserves nothing.
    out.reserve(d->source ? d->source->size() + d->source->size() / 8 : 0);
    out += d->preamble;
    // Unchanged keys as read lie one after the other in the text: each run of them is one copy.
    std::string_view unchanged;
    // Must run before anything else is added to out, or the waiting keys would land after text
    // that belongs behind them.
    auto flush = [&] {
        out += unchanged;
        unchanged = {};
    };
    for (const HiveSection& section : d->sections) {
        if (!section.changed) {
            // True when header, rest, line end and body touch each other in memory, so one view
            // from the start of the header to the end of the body covers the key.
            const bool asRead = section.headerRest.data() == section.header.data() + section.header.size() &&
                                section.headerEnd.data() == section.headerRest.data() + section.headerRest.size() &&
                                section.body.data() == section.headerEnd.data() + section.headerEnd.size();
            if (asRead) {
                const std::string_view whole(
                    section.header.data(),
                    static_cast<size_t>(section.body.data() + section.body.size() - section.header.data()));
                // The run grows only when this key starts exactly where the run ends. Otherwise
                // the old run is written and a new one starts here.
                if (unchanged.data() + unchanged.size() == whole.data())
                    unchanged = std::string_view(unchanged.data(), unchanged.size() + whole.size());
                else
                    flush(), unchanged = whole;
                continue;
            }
            // The pieces of this unchanged key do not lie side by side, so they are written one by
            // one, still with their raw text.
            flush();
            out += section.header;
            out += section.headerRest;
            out += section.headerEnd;
            for (const HiveLine& line : section.lines())
                out += line.raw;
            continue;
        }
        flush();
        ensureLineStart(out);
        out += section.leading;
        out += section.header;
        // The new seconds take the place of headerRest, which is left out for a changed key.
        out += " " + secondsSince1970(section.time);
        out += section.headerEnd.empty() ? "\n" : section.headerEnd;
        // Wine writes the time right below the header; a key read without one gets it there.
        const std::vector<HiveLine>& lines = section.lines();
        const bool timeMissing = std::none_of(lines.begin(), lines.end(),
                                              [](const HiveLine& line) { return line.kind == HiveLine::Kind::time; });
        bool timeWritten = false;
        for (const HiveLine& line : lines) {
            if (line.kind == HiveLine::Kind::erased)
                continue;
            if (line.kind == HiveLine::Kind::time) {
                out += timeLine(section.time);
                continue;
            }
            // Lines starting with # that come first stay above the added time; it goes in before
            // the first other line.
            if (timeMissing && !timeWritten && !line.raw.starts_with("#")) {
                out += timeLine(section.time);
                timeWritten = true;
            }
            ensureLineStart(out);
            // A value with raw text is copied as it was read, which keeps its type and spelling.
            // Empty raw text means the line has to be built from the name and data.
            if (line.kind == HiveLine::Kind::value && line.raw.empty())
                appendValueLine(out, line.value);
            else
                out += line.raw;
        }
        // Reached by a key with no lines, or with nothing but erased ones and lines starting with
        // #.
        if (timeMissing && !timeWritten)
            out += timeLine(section.time);
    }
    flush();
    return out;
}

}  // namespace vexil::registry
