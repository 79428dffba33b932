#pragma once

#include <vexil/files/atomic_file.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include <sys/types.h>

namespace vexil::files {

// Writes `bytes` to a file that must not exist yet: it is created exclusively, with `mode`
// from its creation on (never readable by more users than `mode` allows, also while it is
// written), and flushed to disk. Comes back as `nameTaken`, touching nothing, when the name is
// taken; an existing file is never replaced. A file that cannot be written completely is removed again.
// With `owner`, the file is given that owner and group before anything is written, and is removed
// again when that cannot be done. The folders on the way are walked by the rule of
// resolveWriteTarget (write_target.h); a link in the file's own place counts as a taken name.
// The failure names `file`.
struct FileOwner {
    uid_t uid;
    gid_t gid;
};
enum class NewFile { written, nameTaken };
[[nodiscard]] Result<NewFile, FileFailure> writeNewFile(const std::filesystem::path& file, std::string_view bytes,
                                                        mode_t mode, std::optional<FileOwner> owner = std::nullopt);

}  // namespace vexil::files
