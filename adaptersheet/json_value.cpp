#include "json_value.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace vexil::adaptersheet {

namespace {

void indent(std::string& out, int depth)
{
    out.append(static_cast<std::size_t>(depth) * 4, ' ');
}

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when its first byte does not
// begin one (a stray continuation byte, an overlong form, a surrogate, a value above U+10FFFF).
std::size_t validSequence(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80)
        return 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

void writeString(std::string& out, std::string_view text)
{
    out += '"';
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = validSequence(text);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                constexpr char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out.append(text.substr(0, length));
            }
        }
        text.remove_prefix(length);
    }
    out += '"';
}

void writeNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Whole numbers as such (every DWORD, and 1e10 as 10000000000), others as the shortest text that
    // reads back as the same double (0.5).
    char text[32];
    const bool whole = std::trunc(value) == value && std::fabs(value) < 1e15;
    const std::to_chars_result result = whole ? std::to_chars(text, text + sizeof text, static_cast<long long>(value))
                                              : std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

}  // namespace

std::string JsonValue::toJson() const
{
    std::string out;
    write(out, 0);
    out += '\n';
    return out;
}

void JsonValue::write(std::string& out, int depth) const
{
    if (const bool* flag = std::get_if<bool>(&value_)) {
        out += *flag ? "true" : "false";
    } else if (const double* number = std::get_if<double>(&value_)) {
        writeNumber(out, *number);
    } else if (const std::string* text = std::get_if<std::string>(&value_)) {
        writeString(out, *text);
    } else if (const Array* array = std::get_if<Array>(&value_)) {
        if (array->empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < array->size(); ++i) {
            indent(out, depth + 1);
            (*array)[i].write(out, depth + 1);
            out += i + 1 < array->size() ? ",\n" : "\n";
        }
        indent(out, depth);
        out += ']';
    } else if (const Object* object = std::get_if<Object>(&value_)) {
        if (object->empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        std::size_t left = object->size();
        for (const auto& [key, value] : *object) {
            indent(out, depth + 1);
            writeString(out, key);
            out += ": ";
            value.write(out, depth + 1);
            out += --left > 0 ? ",\n" : "\n";
        }
        indent(out, depth);
        out += '}';
    }
}

}  // namespace vexil::adaptersheet
