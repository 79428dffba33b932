#include "line_file.h"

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

// The file emptied for writing from its start, or -1 with the file untouched. The existing file is
// opened first and emptied only after its mode was seen, so a read-only report is never cut.
int openToReplace(const char* path)
{
    for (;;) {
        int fd = openWithRetry(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = openWithRetry(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;  // made by someone else in between: look at that one
            return fd;
        }
        if (fd < 0)
            return -1;
        struct stat st {};
        const bool readOnly = ::fstat(fd, &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        if (readOnly || (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
}

}  // namespace

WriteResult writeFile(const char* path, std::string_view bytes, WriteMode mode)
{
    const int fd = mode == WriteMode::Replace ? openToReplace(path)
                                              : openWithRetry(path, O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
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
