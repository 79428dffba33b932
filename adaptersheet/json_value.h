#pragma once

// A JSON value built in memory and written as indented UTF-8 text, without Qt, so that the Linux
// and the Windows program write the same document. An object's keys come out in byte order.

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace vexil::adaptersheet {

class JsonValue {
public:
    using Array = std::vector<JsonValue>;
    using Object = std::map<std::string, JsonValue>;

    JsonValue(bool value) : value_(value) {}
    // Whole numbers are written without a fraction; a value that is not finite is written as null.
    JsonValue(double value) : value_(value) {}
    // UTF-8; a byte that is not part of a valid sequence is written as U+FFFD.
    JsonValue(std::string value) : value_(std::move(value)) {}
    JsonValue(const char* value) : value_(std::string(value)) {}
    JsonValue(Array value) : value_(std::move(value)) {}
    JsonValue(Object value) : value_(std::move(value)) {}

    // Four spaces per level, ending in a line break.
    std::string toJson() const;

private:
    void write(std::string& out, int depth) const;

    std::variant<bool, double, std::string, Array, Object> value_;
};

}  // namespace vexil::adaptersheet
