#pragma once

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

// Appends one character (a code point up to 0x10FFFF) as UTF-16.
void appendCodePoint(std::u16string& out, char32_t codePoint);

// The length of the UTF-8 sequence at text[0] and its code point; 0 when it is no valid sequence.
size_t decodeUtf8(std::string_view text, char32_t& codePoint);

}  // namespace vexil::registry
