#include "line_file.h"

#include <vexil/files/write_target.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexil::adaptersheet {

namespace {

int openWithRetry(const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Links are followed only when they belong to the user or root, and the last name is opened
// without following a link, so a link planted in between is refused too. Never blocks on a pipe.
constexpr int openFlags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// A regular file with a write bit (a read-only file is read-only for root too), or -1 with the
// descriptor closed: devices, pipes and sockets are never written.
int writableRegularFile(int fd)
{
    struct stat st {};
    if (fd >= 0 &&
        (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The file emptied for writing from its start, or -1 with the file untouched. The existing file is
// opened first and emptied only after its kind and mode were seen, so a read-only report is never
// cut.
int openToReplace(const char* path)
{
    for (;;) {
        int fd = openWithRetry(path, openFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = openWithRetry(path, openFlags | O_CREAT | O_EXCL, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;  // made by someone else in between: look at that one
            return fd;
        }
        fd = writableRegularFile(fd);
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
    const files::WriteTarget target = files::resolveWriteTarget(path);
    if (!target.refusal.empty())
        return WriteResult::notOpened;
    const int fd = mode == WriteMode::Replace
                       ? openToReplace(target.path.c_str())
                       : writableRegularFile(openWithRetry(target.path.c_str(), openFlags | O_APPEND));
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
    // unlink, not remove: remove would also take away an empty folder of that name.
    return ::unlink(path) == 0;
}

}  // namespace vexil::adaptersheet
