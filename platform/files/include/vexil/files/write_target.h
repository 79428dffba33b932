#pragma once

#include <vexil/result.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace vexil::files {

// An open folder (a path-only descriptor) that files are made, opened and renamed relative to,
// so that nothing swapped in after it was checked can send a write elsewhere. Closed with it.
class FolderHandle {
public:
    FolderHandle() = default;
    explicit FolderHandle(int fd) : fd_(fd) {}
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Where a write to a named file lands, by the one rule all our writers keep, for every name of
// the path. The path is walked one folder at a time from its first name, and no name is looked
// up through a link that nobody checked. A symbolic link that belongs to the running user (the
// identity the file system sees) or to root is followed, so that a user's own link to their own
// file or folder stays a link (as Wine keeps a linked user.reg). A link that anyone else owns may
// have been planted to make us write somewhere else: it is refused, as the kernel's protected
// links are in shared folders.
struct WriteTarget {
    FolderHandle folder;  // the folder the file is in, or is to be made in
    std::string name;     // the file's own name there: not a link, or no such name yet
};
enum class LastName {
    follow,  // a link of the user or root in the last place is followed to the file it names
    keep,    // the last name is the target as it is, a link too (to make a file that must be new)
};
// Fails with the reason, for a person: a refused link, a folder that is missing or no folder, a
// path that names a folder.
[[nodiscard]] Result<WriteTarget> resolveWriteTarget(const std::filesystem::path& file,
                                                     LastName last = LastName::follow);

// openat relative to a checked folder, asked again when a signal cut it short: -1 with errno
// set as openat sets it.
int openRetrying(int folder, const char* name, int flags, mode_t mode = 0);

// Why a file of this type (an lstat mode) is never written or replaced; empty for a regular file.
[[nodiscard]] std::string notAFileReason(mode_t mode);

// Why the existing file `file` (its status) in `target`'s folder is not written: in a folder that
// everyone may write to and only owners may delete from (a sticky folder such as /tmp), a file
// of another user than the running one and the folder's owner was put there by that user, who
// would go on reading and changing what is written into it. Empty when it may be written.
[[nodiscard]] std::string sharedFolderReason(const WriteTarget& target, const struct stat& file);

}  // namespace vexil::files
