#pragma once

#include <cerrno>
#include <string_view>

#include <unistd.h>

namespace vexil::files {

// Writes every byte to `fd`. 0 when all of it is written, else the errno.
inline int writeAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

// Writes every byte to `fd` and flushes it to the disk. 0 when all of it is there, else the errno.
inline int writeAllAndSync(int fd, std::string_view bytes)
{
    if (const int error = writeAll(fd, bytes))
        return error;
    return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace vexil::files
