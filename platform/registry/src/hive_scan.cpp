// Parsing a hive: one pass over every line that checks it as the decoder will read it and
// finds the keys, without decoding any value (that waits for the key's first use).

#include "hive_data.h"
#include "hive_syntax.h"
#include "unicode.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace vexil::registry {

using namespace syntax;

namespace {

// The first `end` at or after `from` that no backslash escapes, or npos. Every escape of
// Wine's takes the character after its backslash, and no escape reads a quote, bracket or
// backslash as its digits, so an end is escaped exactly when an odd run of backslashes stands
// before it.
size_t closingAt(std::string_view s, size_t from, char end)
{
    for (size_t i = from; i < s.size();) {
        const void* hit = std::memchr(s.data() + i, end, s.size() - i);
        if (!hit)
            break;
        const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - s.data());
        size_t run = 0;
        while (at - run > from && s[at - run - 1] == '\\')
            ++run;
        if (run % 2 == 0)
            return at;
        i = at + 1;
    }
    return std::string_view::npos;
}

// The text of a name or path that was found up to its unescaped `end`.
std::u16string decoded(std::string_view escaped, char end)
{
    std::u16string out;
    size_t pos = 0;
    decodeEscaped(escaped, pos, end, out);  // runs to the end of the text, which holds no `end`
    return out;
}

struct Scanner {
    LineReader lines;
    std::string file;
    std::string scratch;

    template <typename T>
    using Parsed = Result<T, HiveParseFailure>;

    Failure<HiveParseFailure> fail(const std::string& problem) const { return {{file, lines.number(), problem}}; }

    // As the decoder reads hex bytes, continuation lines included.
    Parsed<void> scanHex(std::string_view s, size_t pos)
    {
        for (;;) {
            if (!readHexBytes(s, pos, [](std::uint8_t) {}))
                return fail("hex byte out of range");
            if (pos >= s.size())
                return Parsed<void>::success();
            if (s[pos] != '\\')
                return fail("malformed hex data");
            if (!lines.next())
                return fail("hex data continued past the end of the file");
            s = lines.content();
            pos = 0;
            skipBlanks(s, pos);
        }
    }

    // A value line as the decoder reads it; `name` is the name as written (empty for "@").
    Parsed<void> scanValue(std::string_view s, size_t pos, std::string_view& name)
    {
        if (s[pos] == '@') {
            name = {};
            ++pos;
        } else {
            const size_t close = closingAt(s, pos + 1, '"');
            if (close == std::string_view::npos)
                return fail("missing closing '\"'");
            name = s.substr(pos + 1, close - pos - 1);
            pos = close + 1;
        }
        if (!skipToData(s, pos))
            return fail("'=' expected after the value name");

        const std::string_view rest = s.substr(pos);
        const ValuePrefix* prefix = valuePrefixOf(rest);
        if (!prefix)
            return fail("unknown value type");
        const size_t at = pos + prefix->text.size();
        switch (prefix->syntax) {
        case ValueSyntax::string:
            if (closingAt(s, at, '"') == std::string_view::npos)
                return fail("missing closing '\"'");
            return Parsed<void>::success();
        case ValueSyntax::dword:
            return Parsed<void>::success();
        case ValueSyntax::hex:
            return scanHex(s, at);
        case ValueSyntax::hexOfType: {
            const size_t first = prefix->text.size();
            const size_t close = rest.find("):");
            if (close == std::string_view::npos || close == first)
                return fail("malformed value type");
            for (size_t i = first; i < close; ++i)
                if (!isHexDigit(rest[i]) || i - first >= 8)
                    return fail("malformed value type");
            return scanHex(s, pos + close + 2);
        }
        }
        return Parsed<void>::success();
    }

    Parsed<Hive::Data> scan(std::shared_ptr<const std::string> source)
    {
        Hive::Data data;
        data.source = std::move(source);
        const std::string_view text = *data.source;
        if (!lines.next() || lines.content() != kHeader)
            return fail("not a Wine registry file (the first line must be \"" + std::string(kHeader) + "\")");
        data.preamble.assign(lines.raw());

        HiveSection* section = nullptr;
        const char* bodyStart = nullptr;
        auto endBody = [&](const char* end) {
            if (section)
                section->body = std::string_view(bodyStart, static_cast<size_t>(end - bodyStart));
        };
        // The names of the current key's values as written, and their hashes. Most keys hold a
        // few, compared with each other in place; a larger key's go into `names` as well.
        std::vector<std::pair<std::uint64_t, std::string_view>> values;
        FoldedSlots names;
        constexpr size_t kComparedInPlace = 16;
        while (lines.next()) {
            std::string_view s = lines.content();
            size_t pos = 0;
            skipBlanks(s, pos);
            char first = pos < s.size() ? s[pos] : '\0';
            switch (first) {
            case '[': {
                const size_t close = closingAt(s, pos + 1, ']');
                if (close == std::string_view::npos)
                    return fail("missing closing ']'");
                if (close == pos + 1)
                    return fail("empty key name");
                endBody(lines.raw().data());
                const std::string_view path = s.substr(pos + 1, close - pos - 1);
                HiveSection next;
                next.header = s.substr(0, close + 1);
                next.headerRest = s.substr(close + 1);
                next.headerEnd = lines.raw().substr(s.size());
                next.hash = foldedHash(path, ']', scratch);
                const auto count = static_cast<std::uint32_t>(data.sections.size());
                const long twice = data.index.insert(next.hash, count, [&](std::uint32_t other) {
                    return sameEscapedName(data.sections[other].escapedPath(), path, ']');
                });
                if (twice >= 0)
                    return fail("key \"" + toUtf8(decoded(path, ']')) + "\" appears twice");
                data.sections.push_back(std::move(next));
                section = &data.sections.back();
                bodyStart = lines.raw().data() + lines.raw().size();
                values.clear();
                names.clear();
                break;
            }
            case '@':
            case '"': {
                if (!section)
                    return fail("value before the first key");
                std::string_view name;
                VEXIL_TRY(scanValue(s, pos, name));
                const std::uint64_t hash = foldedHash(name, '"', scratch);
                auto same = [&](std::uint32_t other) { return sameEscapedName(values[other].second, name, '"'); };
                bool twice = false;
                if (values.size() < kComparedInPlace) {
                    for (std::uint32_t i = 0; i < values.size() && !twice; ++i)
                        twice = values[i].first == hash && same(i);
                } else {
                    if (names.size() == 0)
                        for (std::uint32_t i = 0; i < values.size(); ++i)
                            names.insert(values[i].first, i, [](std::uint32_t) { return false; });
                    twice = names.insert(hash, static_cast<std::uint32_t>(values.size()), same) >= 0;
                }
                if (twice)
                    return fail("value \"" + toUtf8(decoded(name, '"')) + "\" appears twice in its key");
                values.emplace_back(hash, name);
                break;
            }
            case '#':
                if (!section) {
                    const std::string_view option = s.substr(pos);
                    if (option.starts_with("#arch="))
                        data.win64 = option.substr(6) == "win64";
                    data.preamble.append(lines.raw());
                }
                break;
            case ';':
            case '\0':
                if (!section)
                    data.preamble.append(lines.raw());
                break;
            default:
                return fail("unrecognised line");
            }
        }
        endBody(text.data() + text.size());
        return Parsed<Hive::Data>::success(std::move(data));
    }
};

std::uint64_t hashOf(std::string_view canonical)
{
    return std::hash<std::string_view>{}(canonical);
}

}  // namespace

std::uint64_t foldedHash(std::u16string_view name)
{
    return hashOf(toUtf8(foldName(name)));
}

std::uint64_t foldedHash(std::string_view escaped, char end, std::string& scratch)
{
    // Plain ASCII, the form of nearly every name, folds byte by byte; anything else is decoded.
    scratch.clear();
    for (size_t i = 0; i < escaped.size(); ++i) {
        char c = escaped[i];
        if (static_cast<unsigned char>(c) >= 0x80 || (c == '\\' && (i + 1 >= escaped.size() || escaped[i + 1] != '\\')))
            return foldedHash(decoded(escaped, end));
        if (c == '\\')
            ++i;
        scratch.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return hashOf(scratch);
}

bool sameEscapedName(std::string_view a, std::string_view b, char end)
{
    return a == b || compareNames(decoded(a, end), decoded(b, end)) == 0;
}

std::u16string decodeEscapedText(std::string_view escaped, char end)
{
    return decoded(escaped, end);
}

void FoldedSlots::grow()
{
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(16, 2 * slots_.size())));
    for (const Slot& slot : old) {
        if (slot.id == 0)
            continue;
        size_t i = slot.hash & (slots_.size() - 1);
        while (slots_[i].id != 0)
            i = (i + 1) & (slots_.size() - 1);
        slots_[i] = slot;
    }
}

void FoldedSlots::shiftFrom(std::uint32_t at)
{
    for (Slot& slot : slots_)
        if (slot.id != 0 && slot.id - 1 >= at)
            ++slot.id;
}

void FoldedSlots::clear()
{
    if (count_ == 0)
        return;
    // A table grown by a key of thousands of values is made afresh: clearing it would visit
    // all of its slots again for every key after that one.
    if (slots_.size() > 64)
        slots_ = {};
    else
        std::fill(slots_.begin(), slots_.end(), Slot{});
    count_ = 0;
}

std::string HiveParseFailure::message() const
{
    return file + ", line " + std::to_string(line) + ": " + problem;
}

Result<Hive, HiveParseFailure> Hive::parse(std::string_view text, std::string fileName)
{
    return parse(std::make_shared<const std::string>(text), std::move(fileName));
}

Result<Hive, HiveParseFailure> Hive::parse(std::shared_ptr<const std::string> text, std::string fileName)
{
    // The sections keep views of the text, which the hive holds.
    const std::string_view view = *text;
    Scanner scanner{LineReader(view), std::move(fileName), {}};
    VEXIL_TRY_ASSIGN(Hive::Data data, scanner.scan(std::move(text)));
    Hive hive;
    *hive.d = std::move(data);
    return Result<Hive, HiveParseFailure>::success(std::move(hive));
}

}  // namespace vexil::registry
