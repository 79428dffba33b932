#pragma once

#include <vexil/registry/hive.h>

#include <deque>
#include <memory>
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

// Open addressing from the hash of a folded name to small numbers (a key, a value's place):
// one block for thousands of entries, where a node-based table would allocate each.
class FoldedSlots {
public:
    // The number that `same` accepts among those of this hash, or -1 after adding `id`.
    template <typename Same>
    long insert(std::uint64_t hash, std::uint32_t id, Same same)
    {
        if (2 * (count_ + 1) > slots_.size())
            grow();
        for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (slot.id == 0) {
                slot = {hash, id + 1};
                ++count_;
                return -1;
            }
            if (slot.hash == hash && same(slot.id - 1))
                return slot.id - 1;
        }
    }
    template <typename Same>
    long find(std::uint64_t hash, Same same) const
    {
        if (slots_.empty())
            return -1;
        for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& slot = slots_[i];
            if (slot.id == 0)
                return -1;
            if (slot.hash == hash && same(slot.id - 1))
                return slot.id - 1;
        }
    }
    // Every number from `at` on moves up by one (a key inserted before them).
    void shiftFrom(std::uint32_t at);
    void clear();
    size_t size() const { return count_; }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t id = 0;  // the number + 1; 0 for a free slot
    };
    void grow();
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

struct HiveSection {
    // As read, views of the hive's source; a key added since has them in the hive's own text.
    std::string_view header;      // the header line up to and including "]"
    std::string_view headerRest;  // what follows "]" (the time stamp in seconds)
    std::string_view headerEnd;   // the header line's line end
    std::string_view body;        // the lines below the header up to the next key, as read
    std::string leading;          // text written before the header (only for keys we add)
    std::uint64_t hash = 0;       // of the folded path (foldedHash)
    bool changed = false;
    FileTime time = 0;

    // The path as spelled in the file, decoded on first use.
    const std::u16string& path() const;
    // The path as written between the header's brackets.
    std::string_view escapedPath() const
    {
        const size_t open = header.find('[');
        return header.substr(open + 1, header.size() - open - 2);
    }
    // The body's lines, decoded on first use: most keys of a hive are never asked for, and
    // unchanged ones are written from the text as read.
    std::vector<HiveLine>& lines();
    const std::vector<HiveLine>& lines() const;
    // For a key we add: its path and no lines yet.
    void setAdded(std::u16string path);

    // The line of the first value of that name, found without regard to case; lines().size()
    // when there is none. Large keys (thousands of packages) are looked up through an index
    // built on first use and kept up to date by insertValue and eraseValue (which leaves an
    // erased line behind).
    size_t findValue(std::u16string_view name) const;
    void insertValue(size_t at, HiveLine line);
    void eraseValue(size_t at);

private:
    void buildIndex() const;
    void decodeLines() const;
    mutable std::u16string path_;
    mutable bool pathDecoded_ = false;
    mutable std::vector<HiveLine> lines_;
    mutable bool linesDecoded_ = false;
    mutable std::unordered_map<std::u16string, size_t> index_;  // folded name -> line
    mutable bool indexed_ = false;
    mutable bool duplicates_ = false;  // names met twice: the index cannot follow an erase
};

struct Hive::Data {
    std::shared_ptr<const std::string> source;  // the text parsed, which the views show
    std::string preamble;                       // the lines before the first key
    std::vector<HiveSection> sections;
    FoldedSlots index;             // folded path -> section
    std::deque<std::string> text;  // the headers of keys we add (a deque keeps them in place)
    // Folded path -> spelling, of keys without a section of their own: made on first need.
    mutable std::unordered_map<std::u16string, std::u16string> implied;
    mutable bool impliedKnown = false;
    bool win64 = false;
    bool modified = false;

    // The section of this (trimmed) path, or -1.
    long findSection(std::u16string_view path) const;
    // The last path asked for and its section: a run reads a key's values one by one.
    mutable std::u16string lastPath;
    mutable long lastSection = -1;
    void addImplied(const HiveSection& section) const;
    const std::unordered_map<std::u16string, std::u16string>& impliedKeys() const;
};

// Decodes Wine's escaping up to the first unescaped `end` from s[pos]; false when there is none.
// `pos` then points past it.
bool decodeEscaped(std::string_view s, size_t& pos, char end, std::u16string& out);
// A name or path as written between its quotes or brackets (`end` the closing one), decoded.
std::u16string decodeEscapedText(std::string_view escaped, char end);
// The hash of a name or path so written, decoded and folded (foldName). `scratch` is working
// space, kept by the caller between calls.
std::uint64_t foldedHash(std::string_view escaped, char end, std::string& scratch);
// The same hash of a decoded name.
std::uint64_t foldedHash(std::u16string_view name);
// Whether two names so written are the same name, without regard to case.
bool sameEscapedName(std::string_view a, std::string_view b, char end);

// Reads the lines of a key's body, which the hive checked when it was parsed.
std::vector<HiveLine> decodeBody(std::string_view body);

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
