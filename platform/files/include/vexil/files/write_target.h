#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace vexil::files {

// Where a write to a named file lands, by the one rule all our writers keep. A symbolic link that
// belongs to the running user or to root is followed to the file it names, so that a user's own
// link to their own file stays a link (as Wine keeps a linked user.reg). A link that anyone else
// owns may have been planted to make us write somewhere else: it is refused, as the kernel's
// protected links are in shared folders.
struct WriteTarget {
    std::filesystem::path path;  // the last name of the chain: the file to write or replace
    std::string refusal;         // why nothing may be written; empty when the write may go ahead
};
[[nodiscard]] WriteTarget resolveWriteTarget(const std::filesystem::path& file);

// Why a file of this type (an lstat mode) is never written or replaced; empty for a regular file.
[[nodiscard]] std::string notAFileReason(mode_t mode);

}  // namespace vexil::files
