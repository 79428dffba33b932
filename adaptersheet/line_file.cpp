#include "line_file.h"

#include <vexil/files/atomic_file.h>
#include <vexil/files/write_target.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexil::adaptersheet {

namespace {

// Links are followed only when they belong to the user or root, in every folder on the way too,
// and the last name is opened in its checked folder without following a link, so a link planted
// in between is refused too. Never blocks on a pipe.
constexpr int openFlags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// A regular file with a write bit (a read-only file is read-only for root too), or -1 with the
// descriptor closed: devices, pipes and sockets are never written, nor a file that another user
// put into a shared folder such as /tmp (they would read what is written).
int writableRegularFile(const files::WriteTarget& target, int fd)
{
    struct stat st {};
    if (fd >= 0 &&
        (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
         !files::sharedFolderReason(target, st).empty())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The file emptied for writing from its start, or -1 with the file untouched. The existing file is
// opened first and emptied only after its kind and mode were seen, so a read-only report is never
// cut.
int openToReplace(const files::WriteTarget& target)
{
    const int folder = target.folder.fd();
    const char* name = target.name.c_str();
    for (;;) {
        int fd = files::openRetrying(folder, name, openFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = files::openRetrying(folder, name, openFlags | O_CREAT | O_EXCL, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;  // made by someone else in between: look at that one
            return fd;
        }
        fd = writableRegularFile(target, fd);
        if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
}

}  // namespace

WriteResult writeFile(const char* path, std::string_view bytes, WriteMode mode)
{
    if (mode == WriteMode::ReplaceWhole) {
        return files::writeFileAtomically(path, bytes).ok ? WriteResult::written : WriteResult::notOpened;
    }
    const Result<files::WriteTarget> target = files::resolveWriteTarget(path);
    if (!target.ok)
        return WriteResult::notOpened;
    const int fd =
        mode == WriteMode::Replace
            ? openToReplace(target.value)
            : writableRegularFile(target.value, files::openRetrying(target.value.folder.fd(), target.value.name.c_str(),
                                                                    openFlags | O_APPEND));
    if (fd < 0)
        return WriteResult::notOpened;

    bool written = true;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            written = false;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // A delayed write error can surface only here.
    const bool closed = ::close(fd) == 0;
    return written && closed ? WriteResult::written : WriteResult::notWritten;
}

bool deleteFile(const char* path)
{
    // Only through folders that were checked, so a planted link on the way takes nothing away.
    // unlink, not remove: remove would also take away an empty folder of that name.
    const Result<files::WriteTarget> target = files::resolveWriteTarget(path, files::LastName::keep);
    if (!target.ok)
        return false;
    // In a shared folder such as /tmp only a file's owner may take it away, root included.
    struct stat st {};
    if (::fstatat(target.value.folder.fd(), target.value.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !files::sharedFolderReason(target.value, st).empty())
        return false;
    return ::unlinkat(target.value.folder.fd(), target.value.name.c_str(), 0) == 0;
}

}  // namespace vexil::adaptersheet
