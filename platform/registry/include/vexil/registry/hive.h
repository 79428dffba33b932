#pragma once

#include <vexil/result.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexil::registry {

// Registry value types as Windows numbers them.
enum RegType : std::uint32_t {
    regNone = 0,
    regSz = 1,
    regExpandSz = 2,
    regBinary = 3,
    regDword = 4,
    regMultiSz = 7,
};

// 100-nanosecond ticks since 1601-01-01 UTC, the registry's time stamps.
using FileTime = std::uint64_t;
inline constexpr FileTime fileTimeTicksPerSecond = 10'000'000;
// 1970-01-01 UTC: 11644473600 seconds after the FILETIME epoch.
inline constexpr FileTime fileTimeUnixEpoch = 11'644'473'600ULL * fileTimeTicksPerSecond;
FileTime fileTimeNow();

struct HiveValue {
    std::u16string name;  // empty for the default value ("@")
    std::uint32_t type = regNone;
    std::vector<std::uint8_t> data;  // as Windows stores it: strings are UTF-16LE with a final 0
};

// The text is not a registry file in the form Wine writes; nothing may be written from it.
struct HiveParseFailure {
    std::string file;
    int line = 0;
    std::string problem;

    // "<file>, line <n>: <problem>"
    std::string message() const;
};

// One hive as Wine saves it ("WINE REGISTRY Version 2"). Every line is kept as read; saving
// writes unchanged keys byte for byte and regenerates only the keys whose values changed
// (new time stamps, the changed values in Wine's own spelling). Key paths are relative to the
// hive's root, with "\" between the parts, and are found without regard to case.
class Hive {
public:
    Hive();
    Hive(Hive&&) noexcept;
    Hive& operator=(Hive&&) noexcept;
    ~Hive();

    // fileName only names the file in the failure.
    static Result<Hive, HiveParseFailure> parse(std::string_view text, std::string fileName);
    // The same without a copy: the hive keeps the text it shows.
    static Result<Hive, HiveParseFailure> parse(std::shared_ptr<const std::string> text, std::string fileName);
    std::string serialize() const;

    bool is64Bit() const;
    // True for a key that has a section of its own or is the parent of one.
    bool keyExists(std::u16string_view path) const;
    // The key's values in stored order; empty for a key without a section.
    std::vector<const HiveValue*> values(std::u16string_view path) const;
    const HiveValue* findValue(std::u16string_view path, std::u16string_view name) const;

    // The key must exist. A new value takes its place in Wine's order; an existing one keeps its
    // place and its stored name. Both give the key the time stamp `now`.
    void setString(std::u16string_view path, std::u16string_view name, std::u16string_view data, FileTime now);
    bool deleteValue(std::u16string_view path, std::u16string_view name, FileTime now);

    bool modified() const;
    void markSaved();

    struct Data;  // the lines as read, private to the implementation

private:
    std::unique_ptr<Data> d;
};

}  // namespace vexil::registry
