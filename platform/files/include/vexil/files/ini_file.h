#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace vexil::files {

// "Unable to write to %s": the settings file could not be written; the old one is intact. The
// message is the program's own; the reason the system gave is kept beside it.
class IniWriteError : public std::runtime_error {
public:
    IniWriteError(const std::filesystem::path& file, std::string reason);
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// A Windows private profile (ini) file: "[section]" lines and "key=value" lines, sections and
// keys found without regard to case, values the raw text after "=" without surrounding blanks.
// Every call reads the file afresh; writing replaces one line or adds one and keeps all others
// byte for byte. A missing or unreadable file reads as empty.
class IniFile {
public:
    explicit IniFile(std::filesystem::path file);

    const std::filesystem::path& fileName() const { return file_; }

    std::string readString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // Throws IniWriteError.
    void writeString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::filesystem::path file_;
};

}  // namespace vexil::files
