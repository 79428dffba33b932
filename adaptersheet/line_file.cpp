#include "line_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vexil::adaptersheet {

bool writeFile(const char* path, std::string_view bytes, WriteMode mode)
{
    const int flags = mode == WriteMode::Replace ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC
                                                 : O_WRONLY | O_APPEND | O_CLOEXEC;
    int fd;
    do
        fd = ::open(path, flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;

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
    return written && closed;
}

bool deleteFile(const char* path)
{
    // unlink, not remove: remove would also take away an empty folder of that name.
    return ::unlink(path) == 0;
}

}  // namespace vexil::adaptersheet
