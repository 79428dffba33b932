#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace vexil::files {

// A file could not be written; the old file, if any, is untouched.
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(std::filesystem::path file, std::string reason);
    const std::filesystem::path& file() const { return file_; }
    const std::string& reason() const { return reason_; }

private:
    std::filesystem::path file_;
    std::string reason_;
};

// Replaces `file` with `bytes`: written to a temporary file in the same folder, flushed to disk,
// then renamed over the old one, so a reader sees either the old or the new file, never a mix.
// An existing file's permission bits are kept. A file that could not be overwritten in place is
// refused and stays as it is: one the user has no write permission for, and one without any write
// bit in its mode (read-only, for root as well). Throws FileWriteError.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// The whole content of a regular file, or nothing when it cannot be read. `identity`, when given,
// receives the status of the file that was read.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, struct stat* identity = nullptr);

}  // namespace vexil::files
