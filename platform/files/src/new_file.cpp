#include <vexil/files/new_file.h>

#include "write_all.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexil::files {

bool writeNewFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode)
{
    mode &= 0777;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw FileWriteError(file, std::strerror(errno));
    }
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(file.c_str());
        throw FileWriteError(file, std::strerror(error));
    };
    // The umask may have taken bits away; giving them back never goes beyond `mode`.
    if (::fchmod(fd, mode) != 0)
        fail(errno);
    if (const int error = writeAllAndSync(fd, bytes))
        fail(error);
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(file.c_str());
        throw FileWriteError(file, std::strerror(error));
    }
    return true;
}

}  // namespace vexil::files
