#include "json_value.h"

#include <vexil/text/utf8.h>

#include <charconv>
#include <cmath>
#include <string_view>

namespace vexil::adaptersheet {

namespace {

void indent(std::string& out, int depth)
{
    out.append(static_cast<std::size_t>(depth) * 4, ' ');
}

void writeString(std::string& out, std::string_view text)
{
    out += '"';
    while (!text.empty()) {
        const char c = text.front();
        const std::size_t length = vexil::text::utf8SequenceLength(text);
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
