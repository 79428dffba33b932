/*
 * Converts registry text between UTF-8, UTF-16 and raw little-endian bytes, and compares names
 * without regard to case. Decoding never fails: a byte that starts no valid UTF-8 sequence is
 * taken as one Latin-1 character, and decoding goes on with the next byte. The conversions copy
 * runs of ASCII in one step and decode only what lies between them. Folding and comparing names
 * use the same upper case rule, so two names compare as equal exactly when their folded forms
 * match.
 */
#include "unicode.h"

#include <QChar>

namespace vexil::registry {

namespace {

// The length of the UTF-8 sequence at text[0] and its code point; 0 when it is no valid sequence.
size_t decodeUtf8(std::string_view text, char32_t& codePoint)
{
    if (text.empty())
        return 0;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    size_t length;
    char32_t value;
    char32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // The minimum is the smallest code point that needs this length. It lets the check below
        // refuse overlong forms: C0 80 decodes to 0, which is below 0x80.
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each further byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Surrogate code points are let through on purpose, since toUtf8 writes a lone surrogate this
    // way and toUtf16 has to read it back.
    if (value < minimum || value > 0x10FFFF)
        return 0;
    codePoint = value;
    return length;
}

}  // namespace

size_t appendUtf8OrLatin1Sequence(std::u16string& out, std::string_view text)
{
    if (text.empty())
        return 0;
    char32_t codePoint;
    size_t length = decodeUtf8(text, codePoint);
    if (length == 0) {  // not UTF-8: Latin-1
        // Only one byte is used up, even if the lead byte promised more. A lone E9 becomes U+00E9,
        // and the byte after it gets its own chance to start a sequence.
        codePoint = static_cast<unsigned char>(text[0]);
        length = 1;
    }
    appendCodePoint(out, codePoint);
    return length;
}

std::string utf8OfStringData(std::span<const std::uint8_t> data)
{
    // Most strings are ASCII: their bytes go over at once, up to the first 0.
    const size_t units = data.size() / 2;
    std::string out(units, '\0');
    for (size_t i = 0; i < units; ++i) {
        const std::uint8_t low = data[2 * i], high = data[2 * i + 1];
        // The first unit outside ASCII ends the quick way. The whole data is then converted anew,
        // because the buffer has room for just one byte per unit.
        if (high != 0 || low >= 0x80) {
            std::u16string text = stringUnits(data);
            if (size_t end = text.find(u'\0'); end != std::u16string::npos)
                text.resize(end);
            return toUtf8(text);
        }
        if (low == 0) {
            // The buffer was made for all units, so it is cut back to those before the 0.
            out.resize(i);
            return out;
        }
        out[i] = static_cast<char>(low);
    }
    return out;
}

// The low byte comes first: AC 20 gives 0x20AC. Zeros are kept, so callers drop the final one
// themselves.
std::u16string stringUnits(std::span<const std::uint8_t> data)
{
    std::u16string units(data.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return units;
}

void appendCodePoint(std::u16string& out, char32_t codePoint)
{
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // Beyond 0xFFFF the character needs two units, ten bits in each. U+1F600 leaves 0xF600, which
    // splits into 0x3D and 0x200 and gives D83D DE00.
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // A run of ASCII, most of any text, goes over in one step.
        size_t plain = i;
        while (plain < text.size() && static_cast<unsigned char>(text[plain]) < 0x80)
            ++plain;
        if (plain > i) {
            appendAsciiRun(out, text.substr(i, plain - i));
            i = plain;
            continue;
        }
        // Takes at least one byte of a text that is not empty, so the loop always moves on.
        i += appendUtf8OrLatin1(out, text.substr(i));
    }
    return out;
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    auto put = [&](char32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    };
    for (size_t i = 0; i < text.size(); ++i) {
        // A run of ASCII, most of any text, goes over in one step.
        size_t plain = i;
        while (plain < text.size() && text[plain] < 0x80)
            ++plain;
        if (plain > i) {
            appendAsciiRun(out, text.substr(i, plain - i));
            i = plain - 1;
            continue;
        }
        char16_t unit = text[i];
        // Only a high surrogate directly followed by a low one makes a pair: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600. Any other surrogate goes to put by itself.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            put(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            put(unit);
        }
    }
    return out;
}

char16_t upperUnit(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= 'a' && unit <= 'z') ? static_cast<char16_t>(unit - 'a' + 'A') : unit;
    // Half of a pair has no case of its own, so characters beyond 0xFFFF are compared as they are.
    if (unit >= 0xD800 && unit < 0xE000)
        return unit;
    return QChar::toUpper(unit);
}

std::u16string foldName(std::u16string_view name)
{
    std::u16string out(name);
    for (char16_t& unit : out)
        unit = upperUnit(unit);
    return out;
}

// Letters count as upper case, which also decides where other characters sort: "_" (0x5F) comes
// after "B" (0x42), so "a_" is greater than "ab". When one name begins with the other, the shorter
// comes first: "abc" against "ABCD" gives -1.
int compareNames(std::u16string_view a, std::u16string_view b)
{
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        int difference = static_cast<int>(upperUnit(a[i])) - static_cast<int>(upperUnit(b[i]));
        if (difference != 0)
            return difference;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

}  // namespace vexil::registry
