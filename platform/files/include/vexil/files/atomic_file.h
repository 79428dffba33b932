#pragma once

#include <vexil/result.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace vexil::files {

// Why a file was not written: the file as the caller named it, the reason for a person, and
// whether the file failed or the producer of its content (then the reason is the producer's).
// The old file, if any, is untouched.
struct FileFailure {
    enum class Part { file, content };
    std::filesystem::path file;
    std::string reason;
    Part part = Part::file;

    // "<file>: <reason>".
    std::string text() const { return file.string() + ": " + reason; }
};

// Replaces `file` with `bytes`: written to an unnamed file in the same folder, flushed to disk,
// named and renamed over the old one, so a reader sees either the old or the new file, never a
// mix, and a crash leaves nothing behind. The new file keeps the old one's owner, group and
// permission bits (never its set-ID or sticky bits); where the owner cannot be kept, nothing is
// written. A file that is new gets read and write bits for all that the umask leaves, as open()
// gives. The path is walked and its links followed by the rule of resolveWriteTarget
// (write_target.h), and the file is made and renamed in the folder that was checked. Refused,
// leaving everything as it is: a link of another user in any place of the path, anything but a
// regular file (a folder, a device, a pipe), a file the user has no write permission for, and one
// without any write bit in its mode (read-only, for root as well). The failure names `file`.
[[nodiscard]] Result<void, FileFailure> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Where the producer of a file's content writes it, in pieces (made by writeFileAtomically).
class ContentSink {
public:
    explicit ContentSink(int fd) : fd_(fd) {}
    // Appends `bytes`; the system's reason when they could not all be written.
    [[nodiscard]] Result<void> write(std::string_view bytes);
    // The errno of the write that failed, else 0.
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};

// The same replacement with the content written in pieces by `produce`, so that a large file
// need not be in memory at once. A failure of `produce` comes back as the content's, with its own
// reason; an exception it throws goes through. Either way nothing is replaced. Where the folder's
// file system cannot name an unnamed file, `produce` runs a second time, from the start.
[[nodiscard]] Result<void, FileFailure> writeFileAtomically(const std::filesystem::path& file,
                                                            const std::function<Result<void>(ContentSink&)>& produce);

// What a read into memory of the caller's found.
struct FileContent {
    struct stat status {};  // of the file that was opened
    std::size_t size = 0;   // the bytes read: fewer than its status says when it shrank meanwhile
};
// Why it failed, as callers tell it apart: a missing file, one of another kind, a refused size.
struct ReadFailure {
    int errorNumber = 0;    // the system's
    struct stat status {};  // of what was opened, once known (its kind when refused)

    // For a person: the system's reason, or what the path is instead of a file ("it is a pipe,
    // not a file").
    std::string reason() const;
};
using FileRead = Result<FileContent, ReadFailure>;

// The same read into memory that `bufferFor` gives for the size the file has once it is open (a
// file that grows meanwhile is read to that size). Besides the system's errors, refused: anything
// but a regular file (EINVAL; `status` tells what it is), and a file that `bufferFor` gives no
// memory for by returning nullptr (ECANCELED; the caller knows why).
[[nodiscard]] FileRead readWholeFile(const std::filesystem::path& file,
                                     const std::function<std::uint8_t*(std::size_t size)>& bufferFor);
// A regular file read from its start in steps, as the same kinds of file and errors allow:
// `next(done, fileSize)` gives the memory for the bytes from offset `done` on, as much as it wants
// in this step; an empty span ends the read. Between steps the caller may look at what came
// (a header) or at a cancel flag; `size` in the result counts the bytes read.
[[nodiscard]] FileRead
readFileInSteps(const std::filesystem::path& file,
                const std::function<std::span<std::uint8_t>(std::size_t done, std::size_t fileSize)>& next);
// A step whose bytes are read in `parts` equal parts side by side, each on a thread of its own
// (the first on the caller's): the page faults and copies of a big file then share the cores. The
// step ends once every part has; where one came short (the file shrank meanwhile), the bytes
// after it are not counted.
struct ReadStep {
    std::span<std::uint8_t> into;
    int parts = 1;
};
// The same read in steps that may be read in parts.
[[nodiscard]] FileRead readFileInParts(const std::filesystem::path& file,
                                       const std::function<ReadStep(std::size_t done, std::size_t fileSize)>& next);
// The same read into `text`, which holds the bytes read afterwards (nothing after a failure).
[[nodiscard]] FileRead readWholeFile(const std::filesystem::path& file, std::string& text);

}  // namespace vexil::files
