#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexil::registry {

// UTF-8 to UTF-16. Byte sequences that are not UTF-8 count as Latin-1, one character per byte;
// encoded lone surrogates are taken as they are, so any UTF-16 text survives the round trip.
std::u16string toUtf16(std::string_view text);
// UTF-16 to UTF-8; a lone surrogate becomes its three-byte form.
std::string toUtf8(std::u16string_view text);

// Upper case of one UTF-16 unit, as Windows compares registry names.
char16_t upperUnit(char16_t unit);
std::u16string foldName(std::u16string_view name);
// Negative, zero or positive: the order in which Windows keeps names (upper case, then length).
int compareNames(std::u16string_view a, std::u16string_view b);

// Appends a run of ASCII, a char or UTF-16 unit each, in the units of `out`: most of any hive,
// path and name goes over this way in one step.
template <class To, class From>
void appendAsciiRun(std::basic_string<To>& out, std::basic_string_view<From> run)
{
    const size_t at = out.size();
    out.resize(at + run.size());
    for (size_t k = 0; k < run.size(); ++k)
        out[at + k] = static_cast<To>(run[k]);
}

// Appends one character (a code point up to 0x10FFFF) as UTF-16.
void appendCodePoint(std::u16string& out, char32_t codePoint);

// Decodes the character at text[0], a UTF-8 sequence or else one Latin-1 byte, and appends it
// as UTF-16. Returns the bytes it took: 0 for empty text, otherwise at least 1. Inline for ASCII,
// which is most of every hive, path and name.
size_t appendUtf8OrLatin1Sequence(std::u16string& out, std::string_view text);
inline size_t appendUtf8OrLatin1(std::u16string& out, std::string_view text)
{
    if (!text.empty() && static_cast<unsigned char>(text[0]) < 0x80) {
        out.push_back(static_cast<char16_t>(text[0]));
        return 1;
    }
    return appendUtf8OrLatin1Sequence(out, text);
}

// The UTF-16 units of little-endian string data, all of them; a final odd byte is no unit.
std::u16string stringUnits(std::span<const std::uint8_t> data);
// The text of little-endian string data up to its first 0, as UTF-8 (toUtf8).
std::string utf8OfStringData(std::span<const std::uint8_t> data);

}  // namespace vexil::registry
