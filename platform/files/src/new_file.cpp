#include <vexil/files/new_file.h>
#include <vexil/files/write_target.h>

#include "write_all.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexil::files {

bool writeNewFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                  std::optional<FileOwner> owner)
{
    mode &= 0777;
    // The folders on the way are checked as for any write; a link in the file's own place is a
    // name that is taken.
    const Result<WriteTarget> target = resolveWriteTarget(file, LastName::keep);
    if (!target.ok)
        throw FileWriteError(file, target.error);
    const int folder = target.value.folder.fd();
    const char* name = target.value.name.c_str();
    int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw FileWriteError(file, std::strerror(errno));
    }
    auto fail = [&](int error, std::string_view what = {}) {
        ::close(fd);
        ::unlinkat(folder, name, 0);
        throw FileWriteError(file, what.empty() ? std::string(std::strerror(error))
                                                : std::string(what) + " (" + std::strerror(error) + ")");
    };
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        fail(errno);
    if (owner && (made.st_uid != owner->uid || made.st_gid != owner->gid) && ::fchown(fd, owner->uid, owner->gid) != 0)
        fail(errno, "its owner and group cannot be set");
    // The umask may have taken bits away (and a change of owner the set-ID bits); giving them back never goes beyond `mode`.
    if (::fchmod(fd, mode) != 0)
        fail(errno);
    if (const int error = writeAllAndSync(fd, bytes))
        fail(error);
    if (::close(fd) != 0) {
        int error = errno;
        ::unlinkat(folder, name, 0);
        throw FileWriteError(file, std::strerror(error));
    }
    return true;
}

}  // namespace vexil::files
