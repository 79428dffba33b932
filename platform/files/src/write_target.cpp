/*
 * Turns a path into a WriteTarget by one fresh PathWalk per call, and puts into words why a file
 * found there should not be replaced. Either reason function returns an empty string when it has
 * no objection. FolderHandle owns one descriptor, with -1 for none, and each move leaves -1
 * behind, so the descriptor is closed once.
 */
#include <vexil/files/write_target.h>

#include "path_walk.h"

#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace vexil::files {

FolderHandle::~FolderHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Result<WriteTarget> resolveWriteTarget(const std::filesystem::path& file, LastName last)
{
    return PathWalk(fileSystemUser()).toFile(file.native(), last);
}

std::string notAFileReason(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return "a folder is in the way";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a file";
    if (S_ISFIFO(mode))
        return "it is a pipe, not a file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a file";
    return "it is not a file";
}

std::string sharedFolderReason(const WriteTarget& target, const struct stat& file)
{
    struct stat folder {};
    if (::fstat(target.folder.fd(), &folder) != 0)
        return {};
    // Both bits are needed: mode 01777 counts as shared, 0777 does not, and then the file's owner
    // does not matter.
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (!shared || file.st_uid == fileSystemUser() || file.st_uid == folder.st_uid)
        return {};
    return "it belongs to another user in a shared folder";
}

}  // namespace vexil::files
