/*
 * Turns the raw text of one key's body into a list of lines, with value names and data decoded.
 * decodeBody hands the text to a decoder whose line reader is shared by its methods: the main loop
 * takes a line, and a hex value takes further lines from the same reader, so the loop resumes
 * after the last continuation. Text in quotes or brackets goes through decodeEscaped, which
 * reports where it stopped so that the caller can read on. The body must have passed the hive's
 * scan first, since a malformed line throws here instead of returning an error.
 */
#include "hive_data.h"
#include "hive_syntax.h"
#include "unicode.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace vexil::registry {

using namespace syntax;

namespace {

// Decodes the lines of a key's body. The hive checked every line when it was parsed
// (hive_scan.cpp), with the same rules: a failure here is a fault of this program.
struct BodyDecoder {
    LineReader lines;

    [[noreturn]] static void broken()
    {
        throw std::logic_error("a registry key's lines changed after they were checked");
    }

    // Leaves `pos` just past the closing `end`, where the caller goes on to look for "=".
    std::u16string decodeString(std::string_view s, size_t& pos, char end) const
    {
        std::u16string out;
        if (!decodeEscaped(s, pos, end, out))
            broken();
        return out;
    }

    // Comma-separated hex bytes, continued on the next line after a final "\".
    void parseHex(std::string_view s, size_t pos, HiveLine& line)
    {
        for (;;) {
            if (!readHexBytes(s, pos, [&](std::uint8_t byte) { line.value.data.push_back(byte); }))
                broken();
            if (pos >= s.size())
                return;
            // After the bytes only a backslash may stand, and it needs a line to follow. The
            // test's call to next() already moves the reader to that line.
            if (s[pos] != '\\' || !lines.next())
                broken();
            // Continuation lines follow their first line in the text: the view grows over them.
            line.raw = std::string_view(line.raw.data(), line.raw.size() + lines.raw().size());
            // `s` must be replaced along with `pos`, as both still refer to the line before.
            s = lines.content();
            pos = 0;
            skipBlanks(s, pos);
        }
    }

    HiveLine parseValue(std::string_view s, size_t pos)
    {
        HiveLine line;
        line.kind = HiveLine::Kind::value;
        line.raw = lines.raw();
        ++pos;
        // For "@" the name stays empty, which marks the key's default value.
        if (s[pos - 1] == '"')
            line.value.name = decodeString(s, pos, '"');
        if (!skipToData(s, pos))
            broken();

        const std::string_view rest = s.substr(pos);
        const ValuePrefix* prefix = valuePrefixOf(rest);
        if (!prefix)
            broken();
        // For a string the prefix includes the opening quote, so `at` is the first character of
        // the text.
        size_t at = pos + prefix->text.size();
        line.value.type = prefix->type;
        switch (prefix->syntax) {
        case ValueSyntax::string:
            line.value.data = stringData(decodeString(s, at, '"'));
            break;
        case ValueSyntax::dword: {
            // strtoul needs a terminated string, which a view into the file is not. The bytes are
            // stored lowest first: "0000012c" gives 2C 01 00 00.
            std::string digits(s.substr(at));
            unsigned long value = std::strtoul(digits.c_str(), nullptr, 16);
            for (int i = 0; i < 4; ++i)
                line.value.data.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
            break;
        }
        case ValueSyntax::hex:
            parseHex(s, at, line);
            break;
        case ValueSyntax::hexOfType: {
            // For "hex(2):61,00", `first` is 4 and `close` is 5, so the type is 2 and the bytes
            // start at offset 7. The limit of eight digits keeps the type within 32 bits.
            const size_t first = prefix->text.size();
            size_t close = rest.find("):");
            if (close == std::string_view::npos || close == first)
                broken();
            std::uint32_t type = 0;
            for (size_t i = first; i < close; ++i) {
                if (!isHexDigit(rest[i]) || i - first >= 8)
                    broken();
                type = type * 16 + static_cast<std::uint32_t>(hexValue(rest[i]));
            }
            line.value.type = type;
            parseHex(s, pos + close + 2, line);
            break;
        }
        }
        return line;
    }

    std::vector<HiveLine> decode()
    {
        std::vector<HiveLine> result;
        while (lines.next()) {
            std::string_view s = lines.content();
            size_t pos = 0;
            skipBlanks(s, pos);
            char first = pos < s.size() ? s[pos] : '\0';
            // Comments and blank lines are kept as `other`, so that the list still accounts for
            // all of the body's text.
            HiveLine line{HiveLine::Kind::other, lines.raw(), {}};
            if (first == '@' || first == '"')
                line = parseValue(s, pos);
            else if (first == '#' && s.substr(pos).starts_with("#time="))
                line.kind = HiveLine::Kind::time;
            else if (first != '#' && first != ';' && first != '\0')
                broken();
            result.push_back(std::move(line));
        }
        return result;
    }
};

}  // namespace

// Appends to `out` without clearing it. On failure `pos` is unchanged, but `out` keeps what was
// decoded so far; the scan's decoded() relies on this for text without its closing character.
bool decodeEscaped(std::string_view s, size_t& pos, char end, std::u16string& out)
{
    size_t i = pos;
    while (i < s.size() && s[i] != end) {
        // A run of plain ASCII, most of any text, goes over in one step.
        size_t plain = i;
        while (plain < s.size() && static_cast<unsigned char>(s[plain]) < 0x80 && s[plain] != '\\' && s[plain] != end)
            ++plain;
        if (plain > i) {
            appendAsciiRun(out, s.substr(i, plain - i));
            i = plain;
            continue;
        }
        char c = s[i];
        if (c != '\\') {
            i += appendUtf8OrLatin1(out, s.substr(i));
            continue;
        }
        // A backslash at the very end leaves the loop with `i` at the size, which the check below
        // reports as unterminated.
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
            // Without a hex digit "\x" stands for a plain "x", and the character after it is read
            // as ordinary text.
            if (i >= s.size() || !isHexDigit(s[i])) {
                out.push_back(u'x');
                break;
            }
            unsigned value = 0;
            // At most four digits, one UTF-16 unit: "\x00412" gives "A" followed by "2".
            for (int digits = 0; digits < 4 && i < s.size() && isHexDigit(s[i]); ++digits, ++i)
                value = value * 16 + static_cast<unsigned>(hexValue(s[i]));
            out.push_back(static_cast<char16_t>(value));
            break;
        }
        // clang-format off
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
            // clang-format on
            unsigned value = 0;
            // At most three digits, so the largest value, 0777, fits one unit: "\101" gives 65,
            // "A".
            for (int digits = 0; digits < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++digits, ++i)
                value = value * 8 + static_cast<unsigned>(s[i] - '0');
            out.push_back(static_cast<char16_t>(value));
            break;
        }
        // Any other escaped character stands for itself. This is how a backslash or `end` gets
        // into the text without ending it.
        default:
            i += appendUtf8OrLatin1(out, s.substr(i));
            break;
        }
    }
    if (i >= s.size())
        return false;
    pos = i + 1;
    return true;
}

std::vector<HiveLine> decodeBody(std::string_view body)
{
    return BodyDecoder{LineReader(body)}.decode();
}

}  // namespace vexil::registry
