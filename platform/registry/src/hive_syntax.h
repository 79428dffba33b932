#pragma once

// The syntax of Wine's registry files that both the check of a whole hive (hive_scan.cpp) and
// the decoding of a key's lines (hive_parser.cpp) follow.

#include "hive_data.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vexil::registry::syntax {

constexpr std::string_view kHeader = "WINE REGISTRY Version 2";

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// Moves `pos` over the blanks there.
inline void skipBlanks(std::string_view s, size_t& pos)
{
    while (pos < s.size() && isBlank(s[pos]))
        ++pos;
}

inline bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Moves `pos` over the blanks, the "=" and the blanks after a value's name, to its data; false
// where no "=" follows the name.
inline bool skipToData(std::string_view s, size_t& pos)
{
    skipBlanks(s, pos);
    if (pos >= s.size() || s[pos] != '=')
        return false;
    ++pos;
    skipBlanks(s, pos);
    return true;
}

// Reads the comma-separated hex bytes of one line from `pos` and hands each to `onByte`; false at a
// byte above 0xFF. `pos` ends after the last byte and the blanks and comma that follow it.
template <class OnByte>
bool readHexBytes(std::string_view s, size_t& pos, OnByte onByte)
{
    while (pos < s.size() && isHexDigit(s[pos])) {
        unsigned value = 0;
        while (pos < s.size() && isHexDigit(s[pos]))
            value = std::min(value * 16 + static_cast<unsigned>(hexValue(s[pos++])), 0x100u);
        if (value > 0xFF)
            return false;
        onByte(static_cast<std::uint8_t>(value));
        skipBlanks(s, pos);
        if (pos < s.size() && s[pos] == ',')
            ++pos;
        skipBlanks(s, pos);
    }
    return true;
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

// The prefix that the data after "name=" (and the blanks after it) starts with, or nullptr.
inline const ValuePrefix* valuePrefixOf(std::string_view data)
{
    const auto prefix = std::find_if(kValuePrefixes.begin(), kValuePrefixes.end(),
                                     [&](const ValuePrefix& p) { return data.starts_with(p.text); });
    return prefix == kValuePrefixes.end() ? nullptr : &*prefix;
}

// Physical lines of the text, with their line ends.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool next()
    {
        if (pos_ >= text_.size())
            return false;
        const void* newline = std::memchr(text_.data() + pos_, '\n', text_.size() - pos_);
        size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text_.data()) + 1 : text_.size();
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

}  // namespace vexil::registry::syntax
