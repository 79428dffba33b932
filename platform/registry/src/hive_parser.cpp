#include "hive_data.h"
#include "unicode.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <unordered_set>

namespace vexil::registry {

namespace {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";
constexpr size_t kFewBuckets = 64;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

bool isHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// How the data after "name=" is written. A string prefix ends with the opening quote.
enum class ValueSyntax {
    string,     // escaped text up to the closing quote
    dword,      // hex digits of a 32-bit number
    hex,        // comma-separated hex bytes, continued with a final "\"
    hexOfType,  // "hex(<type in hex>):", then hex bytes
};

struct ValuePrefix {
    std::string_view text;
    ValueSyntax syntax;
    std::uint32_t type;  // hexOfType reads it from the line
};

constexpr std::array<ValuePrefix, 7> kValuePrefixes{{
    {"\"", ValueSyntax::string, regSz},
    {"str:\"", ValueSyntax::string, regSz},
    {"str(2):\"", ValueSyntax::string, regExpandSz},
    {"str(7):\"", ValueSyntax::string, regMultiSz},
    {"dword:", ValueSyntax::dword, regDword},
    {"hex:", ValueSyntax::hex, regBinary},
    {"hex(", ValueSyntax::hexOfType, regNone},
}};

// Physical lines of the text, with their line ends.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool next()
    {
        if (pos_ >= text_.size())
            return false;
        size_t newline = text_.find('\n', pos_);
        size_t end = newline == std::string_view::npos ? text_.size() : newline + 1;
        raw_ = text_.substr(pos_, end - pos_);
        content_ = raw_;
        if (!content_.empty() && content_.back() == '\n')
            content_.remove_suffix(1);
        if (!content_.empty() && content_.back() == '\r')
            content_.remove_suffix(1);
        pos_ = end;
        ++number_;
        return true;
    }
    std::string_view raw() const { return raw_; }          // with the line end
    std::string_view content() const { return content_; }  // without it
    int number() const { return number_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    std::string_view raw_, content_;
    int number_ = 0;
};

struct Parser {
    LineReader lines;
    std::string file;

    template <typename T>
    using Parsed = Result<T, HiveParseFailure>;

    Failure<HiveParseFailure> fail(const std::string& problem) const { return {{file, lines.number(), problem}}; }

    // Reads an escaped string up to its closing `end` character; `pos` then points past it.
    Parsed<std::u16string> decodeString(std::string_view s, size_t& pos, char end) const
    {
        std::u16string out;
        size_t i = pos;
        while (i < s.size() && s[i] != end) {
            char c = s[i];
            if (c != '\\') {
                i += appendUtf8OrLatin1(out, s.substr(i));
                continue;
            }
            if (++i >= s.size())
                break;
            switch (s[i]) {
            // clang-format off
            case 'a': out.push_back(u'\a'); ++i; break;
            case 'b': out.push_back(u'\b'); ++i; break;
            case 'e': out.push_back(0x1B); ++i; break;
            case 'f': out.push_back(u'\f'); ++i; break;
            case 'n': out.push_back(u'\n'); ++i; break;
            case 'r': out.push_back(u'\r'); ++i; break;
            case 't': out.push_back(u'\t'); ++i; break;
            case 'v': out.push_back(u'\v'); ++i; break;
            // clang-format on
            case 'x': {
                ++i;
                if (i >= s.size() || !isHexDigit(s[i])) {
                    out.push_back(u'x');
                    break;
                }
                unsigned value = 0;
                for (int digits = 0; digits < 4 && i < s.size() && isHexDigit(s[i]); ++digits, ++i)
                    value = value * 16 + static_cast<unsigned>(hexValue(s[i]));
                out.push_back(static_cast<char16_t>(value));
                break;
            }
            // clang-format off
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
                // clang-format on
                unsigned value = 0;
                for (int digits = 0; digits < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++digits, ++i)
                    value = value * 8 + static_cast<unsigned>(s[i] - '0');
                out.push_back(static_cast<char16_t>(value));
                break;
            }
            default:
                i += appendUtf8OrLatin1(out, s.substr(i));
                break;
            }
        }
        if (i >= s.size())
            return fail(std::string("missing closing '") + end + "'");
        pos = i + 1;
        return Parsed<std::u16string>::success(std::move(out));
    }

    // Comma-separated hex bytes, continued on the next line after a final "\".
    Parsed<void> parseHex(std::string_view s, size_t pos, HiveLine& line)
    {
        for (;;) {
            while (pos < s.size() && isHexDigit(s[pos])) {
                unsigned value = 0;
                while (pos < s.size() && isHexDigit(s[pos]))
                    value = std::min(value * 16 + static_cast<unsigned>(hexValue(s[pos++])), 0x100u);
                if (value > 0xFF)
                    return fail("hex byte out of range");
                line.value.data.push_back(static_cast<std::uint8_t>(value));
                while (pos < s.size() && isBlank(s[pos]))
                    ++pos;
                if (pos < s.size() && s[pos] == ',')
                    ++pos;
                while (pos < s.size() && isBlank(s[pos]))
                    ++pos;
            }
            if (pos >= s.size())
                return Parsed<void>::success();
            if (s[pos] != '\\')
                return fail("malformed hex data");
            if (!lines.next())
                return fail("hex data continued past the end of the file");
            // Continuation lines follow their first line in the text: the view grows over them.
            line.raw = std::string_view(line.raw.data(), line.raw.size() + lines.raw().size());
            s = lines.content();
            pos = 0;
            while (pos < s.size() && isBlank(s[pos]))
                ++pos;
        }
    }

    Parsed<HiveLine> parseValue(std::string_view s, size_t pos)
    {
        HiveLine line;
        line.kind = HiveLine::Kind::value;
        line.raw = lines.raw();
        if (s[pos] == '@') {
            ++pos;
        } else {
            ++pos;
            VEXIL_TRY_ASSIGN(line.value.name, decodeString(s, pos, '"'));
        }
        while (pos < s.size() && isBlank(s[pos]))
            ++pos;
        if (pos >= s.size() || s[pos] != '=')
            return fail("'=' expected after the value name");
        ++pos;
        while (pos < s.size() && isBlank(s[pos]))
            ++pos;

        std::string_view rest = s.substr(pos);
        const auto prefix = std::find_if(kValuePrefixes.begin(), kValuePrefixes.end(),
                                         [&](const ValuePrefix& p) { return rest.starts_with(p.text); });
        if (prefix == kValuePrefixes.end())
            return fail("unknown value type");
        size_t at = pos + prefix->text.size();
        line.value.type = prefix->type;
        switch (prefix->syntax) {
        case ValueSyntax::string: {
            VEXIL_TRY_ASSIGN(const std::u16string text, decodeString(s, at, '"'));
            line.value.data = stringData(text);
            break;
        }
        case ValueSyntax::dword: {
            std::string digits(s.substr(at));
            unsigned long value = std::strtoul(digits.c_str(), nullptr, 16);
            for (int i = 0; i < 4; ++i)
                line.value.data.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
            break;
        }
        case ValueSyntax::hex:
            VEXIL_TRY(parseHex(s, at, line));
            break;
        case ValueSyntax::hexOfType: {
            const size_t first = prefix->text.size();
            size_t close = rest.find("):");
            if (close == std::string_view::npos || close == first)
                return fail("malformed value type");
            std::uint32_t type = 0;
            for (size_t i = first; i < close; ++i) {
                if (!isHexDigit(rest[i]) || i - first >= 8)
                    return fail("malformed value type");
                type = type * 16 + static_cast<std::uint32_t>(hexValue(rest[i]));
            }
            line.value.type = type;
            VEXIL_TRY(parseHex(s, pos + close + 2, line));
            break;
        }
        }
        return Parsed<HiveLine>::success(std::move(line));
    }

    // Whether no value of the key so far has this name. Most keys hold a few values, which are
    // compared in place; the names of a larger key go into `seen` (folded) once it has more.
    static bool isNewValueName(const HiveSection& section, std::unordered_set<std::u16string>& seen,
                               std::u16string_view name)
    {
        constexpr size_t kComparedInPlace = 16;
        if (section.lines.size() < kComparedInPlace) {
            for (const HiveLine& line : section.lines)
                if (line.kind == HiveLine::Kind::value && compareNames(line.value.name, name) == 0)
                    return false;
            return true;
        }
        if (seen.empty()) {
            for (const HiveLine& line : section.lines)
                if (line.kind == HiveLine::Kind::value)
                    seen.insert(foldName(line.value.name));
        }
        return seen.insert(foldName(name)).second;
    }

    Parsed<Hive::Data> parse()
    {
        Hive::Data data;
        if (!lines.next() || lines.content() != kHeader)
            return fail("not a Wine registry file (the first line must be \"" + std::string(kHeader) + "\")");
        data.preamble.assign(lines.raw());

        HiveSection* section = nullptr;
        std::unordered_set<std::u16string> valueNames;  // folded, of the current key
        while (lines.next()) {
            std::string_view s = lines.content();
            size_t pos = 0;
            while (pos < s.size() && isBlank(s[pos]))
                ++pos;
            char first = pos < s.size() ? s[pos] : '\0';
            switch (first) {
            case '[': {
                size_t after = pos + 1;
                HiveSection next;
                VEXIL_TRY_ASSIGN(next.path, decodeString(s, after, ']'));
                if (next.path.empty())
                    return fail("empty key name");
                next.header.assign(s.substr(0, after));
                next.headerRest.assign(s.substr(after));
                next.headerEnd.assign(lines.raw().substr(s.size()));
                std::u16string folded = foldName(next.path);
                if (data.index.count(folded))
                    return fail("key \"" + toUtf8(next.path) + "\" appears twice");
                data.sections.push_back(std::move(next));
                data.addToIndex(data.sections.size() - 1);
                section = &data.sections.back();
                // A set grown by a key of thousands of values is made afresh: emptying it would
                // clear all of its buckets again for every key after that one.
                if (valueNames.bucket_count() > kFewBuckets)
                    valueNames = std::unordered_set<std::u16string>();
                else
                    valueNames.clear();
                break;
            }
            case '@':
            case '"': {
                if (!section)
                    return fail("value before the first key");
                VEXIL_TRY_ASSIGN(HiveLine line, parseValue(s, pos));
                if (!isNewValueName(*section, valueNames, line.value.name))
                    return fail("value \"" + toUtf8(line.value.name) + "\" appears twice in its key");
                section->lines.push_back(std::move(line));
                break;
            }
            case '#': {
                std::string_view option = s.substr(pos);
                HiveLine line;
                line.raw = lines.raw();
                if (!section) {
                    if (option.starts_with("#arch="))
                        data.win64 = option.substr(6) == "win64";
                    data.preamble.append(line.raw);
                } else {
                    if (option.starts_with("#time="))
                        line.kind = HiveLine::Kind::time;
                    section->lines.push_back(std::move(line));
                }
                break;
            }
            case ';':
            case '\0': {
                if (section)
                    section->lines.push_back(HiveLine{HiveLine::Kind::other, lines.raw(), {}});
                else
                    data.preamble.append(lines.raw());
                break;
            }
            default:
                return fail("unrecognised line");
            }
        }
        return Parsed<Hive::Data>::success(std::move(data));
    }
};

}  // namespace

std::string HiveParseFailure::message() const
{
    return file + ", line " + std::to_string(line) + ": " + problem;
}

Result<Hive, HiveParseFailure> Hive::parse(std::string_view text, std::string fileName)
{
    // The lines keep views of the text: the hive holds it (moving a string keeps its bytes
    // where they are).
    std::string source(text);
    Parser parser{LineReader(source), std::move(fileName)};
    VEXIL_TRY_ASSIGN(Hive::Data data, parser.parse());
    data.source = std::move(source);
    Hive hive;
    *hive.d = std::move(data);
    return Result<Hive, HiveParseFailure>::success(std::move(hive));
}

}  // namespace vexil::registry
