#include <vexil/files/new_file.h>
#include <vexil/files/write_target.h>

#include "write_all.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexil::files {

namespace {

// The file, made and open: removed again when it is not completely written.
Result<void> fillNewFile(int fd, std::string_view bytes, mode_t mode, std::optional<FileOwner> owner)
{
    struct stat made {};
    if (::fstat(fd, &made) != 0)
        return Failure<std::string>{std::strerror(errno)};
    if (owner && (made.st_uid != owner->uid || made.st_gid != owner->gid) && ::fchown(fd, owner->uid, owner->gid) != 0)
        return Failure<std::string>{std::string("its owner and group cannot be set (") + std::strerror(errno) + ")"};
    // The umask may have taken bits away (and a change of owner the set-ID bits); giving them back never goes beyond `mode`.
    if (::fchmod(fd, mode) != 0)
        return Failure<std::string>{std::strerror(errno)};
    if (const int error = writeAllAndSync(fd, bytes))
        return Failure<std::string>{std::strerror(error)};
    return Result<void>::success();
}

}  // namespace

Result<NewFile, FileFailure> writeNewFile(const std::filesystem::path& file, std::string_view bytes, mode_t mode,
                                          std::optional<FileOwner> owner)
{
    auto failure = [&](std::string reason) { return Failure<FileFailure>{{file, std::move(reason)}}; };
    mode &= 0777;
    // The folders on the way are checked as for any write; a link in the file's own place is a
    // name that is taken.
    Result<WriteTarget> target = resolveWriteTarget(file, LastName::keep);
    if (!target.ok)
        return failure(std::move(target.error));
    const int folder = target.value.folder.fd();
    const char* name = target.value.name.c_str();
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == EEXIST)
            return Result<NewFile, FileFailure>::success(NewFile::nameTaken);
        return failure(std::strerror(errno));
    }
    Result<void> filled = fillNewFile(fd, bytes, mode, owner);
    // A delayed write error comes with the close.
    if (::close(fd) != 0 && filled.ok)
        filled = Result<void>::failure(std::strerror(errno));
    if (!filled.ok) {
        ::unlinkat(folder, name, 0);
        return failure(std::move(filled.error));
    }
    return Result<NewFile, FileFailure>::success(NewFile::written);
}

}  // namespace vexil::files
