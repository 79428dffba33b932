#pragma once

#include <vexil/registry/hive.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexil::registry {

// One line of a key's body, or several physical lines for a value continued with "\".
struct HiveLine {
    // erased: a value deleted since the hive was read, which writes nothing. Its line stays in
    // place so that a deletion among thousands of values moves none of the others.
    enum class Kind { other, time, value, erased };
    Kind kind = Kind::other;
    // Exactly as read, line ends included: a view of the hive's own copy of its file (source),
    // not a string of its own, so that a hive of many thousand lines is one block to read and
    // to give back. Empty for a changed value.
    std::string_view raw;
    HiveValue value;  // for Kind::value
};

struct HiveSection {
    std::u16string path;     // decoded, as spelled in the file
    std::string leading;     // text written before the header (only for keys we add)
    std::string header;      // the header line up to and including "]"
    std::string headerRest;  // what follows "]" (the time stamp in seconds)
    std::string headerEnd;   // the header line's line end
    std::vector<HiveLine> lines;
    bool changed = false;
    FileTime time = 0;

    // The line of the first value of that name, found without regard to case; lines.size()
    // when there is none. Large keys (thousands of packages) are looked up through an index
    // built on first use and kept up to date by insertValue and eraseValue (which leaves an
    // erased line behind).
    size_t findValue(std::u16string_view name) const;
    void insertValue(size_t at, HiveLine line);
    void eraseValue(size_t at);

private:
    void buildIndex() const;
    mutable std::unordered_map<std::u16string, size_t> index_;  // folded name -> line
    mutable bool indexed_ = false;
    mutable bool duplicates_ = false;  // names met twice: the index cannot follow an erase
};

struct Hive::Data {
    std::string source;    // the text parsed, which the lines' raw views show
    std::string preamble;  // the lines before the first key
    std::vector<HiveSection> sections;
    std::unordered_map<std::u16string, size_t> index;            // folded path -> section
    std::unordered_map<std::u16string, std::u16string> implied;  // folded path -> spelling, keys without a section
    bool win64 = false;
    bool modified = false;

    void addToIndex(size_t section);
};

// Wine's escaping of a name or string: "\\", the quote character, C escapes and octal for
// control characters, "\x" with the shortest hex form unless a hex digit follows.
std::string escapeRegistryString(std::u16string_view text, char quote1, char quote2);
// The text of a key's path inside "[...]".
std::string escapeKeyPath(std::u16string_view path);
// Appends a value line as Wine writes it, with its line end.
void appendValueLine(std::string& out, const HiveValue& value);

std::vector<std::u16string_view> splitKeyPath(std::u16string_view path);
// A string value's data: UTF-16LE with its final 0.
std::vector<std::uint8_t> stringData(std::u16string_view text);

}  // namespace vexil::registry
