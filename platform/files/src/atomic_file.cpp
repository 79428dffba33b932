#include <vexil/files/atomic_file.h>
#include <vexil/files/write_target.h>

#include "path_walk.h"
#include "read_parts.h"
#include "write_all.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexil::files {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int error)
{
    return std::strerror(error);
}

Failure<std::string> systemFailure(int error)
{
    return {errnoText(error)};
}

// The file `name` in `folder` when it may be replaced, nothing when there is none yet. A rename
// needs only the folder's write permission, but a file the user could not overwrite in place
// must stay: the writer refuses it as the platform the programs were written for did. An open for
// writing (without truncating or creating) succeeds exactly when the user may overwrite it, except
// for root, and the mode must hold a write bit (a read-only file is read-only for root too). Only
// regular files are replaced: a device, a pipe or a folder is not ours to turn into a file.
// The status of the old file, if there is one.
using OldFile = std::optional<struct stat>;
Result<OldFile> replaceableFile(const WriteTarget& target)
{
    struct stat named {};
    if (::fstatat(target.folder.fd(), target.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return Result<OldFile>::success(std::nullopt);
        return systemFailure(errno);
    }
    if (S_ISLNK(named.st_mode))
        return Failure<std::string>{"it was replaced by a link while it was written"};
    if (std::string reason = notAFileReason(named.st_mode); !reason.empty())
        return Failure<std::string>{std::move(reason)};

    const int fd = openRetrying(target.folder.fd(), target.name.c_str(),
                                O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Failure<std::string>{errno == ELOOP ? "it was replaced by a link while it was written"
                                                   : errnoText(errno)};
    struct stat opened {};
    const bool known = ::fstat(fd, &opened) == 0;
    const int error = errno;
    ::close(fd);
    if (!known)
        return systemFailure(error);
    if (!S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return Failure<std::string>{"it was replaced while it was written"};
    if ((opened.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Failure<std::string>{"the file is read-only"};
    // The new file would keep that user as its owner.
    if (std::string reason = sharedFolderReason(target, opened); !reason.empty())
        return Failure<std::string>{std::move(reason)};
    return Result<OldFile>::success(opened);
}

// ".<name>.XXXXXX" beside the target, with six random letters and digits.
std::string temporaryName(const std::string& target)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    std::string name = "." + target + ".";
    for (int i = 0; i < 6; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

// The new content on its way to the target's name, in the target's checked folder. It is written
// into an unnamed file there (O_TMPFILE) that gets a name only when it is complete and flushed,
// right before the rename, so a save killed half-way leaves nothing behind. Where the file system
// has no unnamed files, it is a named ".<name>.XXXXXX" file from the start, removed again on
// failure. It is made with `mode` less the umask, as open() makes a file.
class PendingFile {
public:
    enum class Kind { unnamed, named };

    PendingFile(const WriteTarget& target, Kind kind, mode_t mode) : target_(target)
    {
        if (kind == Kind::unnamed) {
            fd_ = openRetrying(folder(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            // Kernels or file systems without unnamed files answer one of these.
            if (fd_ >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
                return;
        }
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            std::string name = temporaryName(target.name);
            fd_ = openRetrying(folder(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd_ >= 0)
                name_ = std::move(name);
            else if (errno != EEXIST)
                break;
        }
    }
    ~PendingFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.empty() && !renamed_)
            ::unlinkat(folder(), name_.c_str(), 0);
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int fd() const { return fd_; }

    // Gives an unnamed file its temporary name; 0, or the errno (ENOENT where /proc is missing and
    // the process may not link a descriptor directly).
    int giveName()
    {
        if (!name_.empty())
            return 0;
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = temporaryName(target_.name);
            int result = ::linkat(AT_FDCWD, self.c_str(), folder(), name.c_str(), AT_SYMLINK_FOLLOW);
            if (result != 0 && errno == ENOENT)
                result = ::linkat(fd_, "", folder(), name.c_str(), AT_EMPTY_PATH);
            if (result == 0) {
                name_ = std::move(name);
                return 0;
            }
            if (errno != EEXIST)
                return errno == EPERM ? ENOENT : errno;
        }
        return EEXIST;
    }

    // 0, or the errno of a delayed write error.
    int close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

    // 0, or the errno.
    int renameOverTarget()
    {
        if (::renameat(folder(), name_.c_str(), folder(), target_.name.c_str()) != 0)
            return errno;
        renamed_ = true;
        return 0;
    }

private:
    int folder() const { return target_.folder.fd(); }

    const WriteTarget& target_;
    std::string name_;
    int fd_ = -1;
    bool renamed_ = false;
};

// The old file's owner, group and permission bits for the new one; set-ID and sticky bits are
// never copied. A file whose owner cannot be kept is not replaced: a user.reg that root gave to
// root would be unreadable for the Wine of its owner.
Result<void> keepOwnerAndMode(int fd, const struct stat& old)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return systemFailure(errno);
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return Failure<std::string>{"its owner and group cannot be kept (" + errnoText(errno) + ")"};
    if (::fchmod(fd, old.st_mode & 0777) != 0)
        return systemFailure(errno);
    return Result<void>::success();
}

// So that the rename itself survives a crash too. The path-only folder descriptor cannot be
// flushed itself.
void syncFolder(const WriteTarget& target)
{
    const int fd = openRetrying(target.folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The replacement, with the content written by `writeContent` (which returns 0, or the errno of
// its failure); the reason when the file was not replaced.
Result<void> replaceAtomically(const fs::path& requested, const std::function<int(int fd)>& writeContent)
{
    VEXIL_TRY_ASSIGN(const WriteTarget target, resolveWriteTarget(requested));
    // Checked before anything is written, so a refused file leaves nothing behind.
    VEXIL_TRY_ASSIGN(const OldFile old, replaceableFile(target));
    // A new file gets what open() would give it: all read and write bits the umask leaves. The
    // new content of an old file is private until it has the old file's owner and mode.
    const mode_t mode = old ? 0600 : 0666;

    for (PendingFile::Kind kind : {PendingFile::Kind::unnamed, PendingFile::Kind::named}) {
        PendingFile pending(target, kind, mode);
        if (pending.fd() < 0)
            return systemFailure(errno);
        if (old)
            VEXIL_TRY(keepOwnerAndMode(pending.fd(), *old));
        if (const int error = writeContent(pending.fd()))
            return systemFailure(error);
        if (::fsync(pending.fd()) != 0)
            return systemFailure(errno);
        if (const int error = pending.giveName()) {
            if (error == ENOENT && kind == PendingFile::Kind::unnamed)
                continue;  // no way to name an unnamed file here: write a named one
            return systemFailure(error);
        }
        if (const int error = pending.close())
            return systemFailure(error);
        // Once more right before the rename: the old file may have been made read-only, or put
        // in place, while the new one was written.
        VEXIL_TRY(replaceableFile(target));
        if (const int error = pending.renameOverTarget())
            return systemFailure(error);
        syncFolder(target);
        return Result<void>::success();
    }
    return Result<void>::success();  // not reached: a named file never asks for another kind
}

}  // namespace

Result<void, FileFailure> writeFileAtomically(const fs::path& requested, std::string_view bytes)
{
    Result<void> replaced = replaceAtomically(requested, [bytes](int fd) { return writeAll(fd, bytes); });
    if (!replaced.ok)
        return Failure<FileFailure>{{requested, std::move(replaced.error), FileFailure::Part::file}};
    return Result<void, FileFailure>::success();
}

Result<void> ContentSink::write(std::string_view bytes)
{
    if (error_ == 0)
        error_ = writeAll(fd_, bytes);
    if (error_ != 0)
        return Result<void>::failure(errnoText(error_));
    return Result<void>::success();
}

Result<void, FileFailure> writeFileAtomically(const fs::path& requested,
                                              const std::function<Result<void>(ContentSink&)>& produce)
{
    std::optional<std::string> contentFailure;
    Result<void> replaced = replaceAtomically(requested, [&](int fd) {
        ContentSink sink(fd);
        Result<void> made = produce(sink);
        if (made.ok || sink.error() != 0)
            return sink.error();
        contentFailure = std::move(made.error);
        return ECANCELED;
    });
    if (replaced.ok)
        return Result<void, FileFailure>::success();
    if (contentFailure)
        return Failure<FileFailure>{{requested, std::move(*contentFailure), FileFailure::Part::content}};
    return Failure<FileFailure>{{requested, std::move(replaced.error), FileFailure::Part::file}};
}

namespace {

// A read on its way: the error number (0 while none), the status once known, the bytes read.
struct Reading {
    int error = 0;
    struct stat status {};
    std::size_t size = 0;

    FileRead result() const
    {
        if (error != 0)
            return Failure<ReadFailure>{{error, status}};
        return FileRead::success({status, size});
    }
};

// Opened without blocking, so that a pipe in the file's place is refused at once instead of
// waiting for a writer. The descriptor, or -1 with the reason in `read`.
int openRegularFile(const fs::path& file, Reading& read)
{
    const int fd = openRetrying(AT_FDCWD, file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        read.error = errno;
        return -1;
    }
    if (::fstat(fd, &read.status) != 0)
        read.error = errno;
    else if (!S_ISREG(read.status.st_mode))
        read.error = EINVAL;
    if (read.error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string ReadFailure::reason() const
{
    if (errorNumber == EINVAL && status.st_mode != 0 && !S_ISREG(status.st_mode))
        return notAFileReason(status.st_mode);
    return errnoText(errorNumber);
}

FileRead readFileInParts(const fs::path& file,
                         const std::function<ReadStep(std::size_t done, std::size_t fileSize)>& next)
{
    Reading read;
    const int fd = openRegularFile(file, read);
    if (fd < 0)
        return read.result();
    const auto size = static_cast<size_t>(read.status.st_size);
    bool shrank = false;
    while (read.error == 0 && !shrank) {
        const ReadStep step = next(read.size, size);
        if (step.into.empty())
            break;
        const detail::PartsRead got = detail::readInParts(fd, step.into, off_t(read.size), step.parts);
        read.error = got.error;
        shrank = got.ended;
        read.size += got.got;
    }
    ::close(fd);
    return read.result();
}

FileRead readFileInSteps(const fs::path& file,
                         const std::function<std::span<std::uint8_t>(std::size_t done, std::size_t fileSize)>& next)
{
    return readFileInParts(file, [&](std::size_t done, std::size_t size) { return ReadStep{next(done, size)}; });
}

FileRead readWholeFile(const fs::path& file, const std::function<std::uint8_t*(std::size_t size)>& bufferFor)
{
    bool refused = false;
    FileRead read = readFileInSteps(file, [&](std::size_t done, std::size_t size) -> std::span<std::uint8_t> {
        if (done > 0)
            return {};
        std::uint8_t* bytes = bufferFor(size);
        refused = bytes == nullptr;
        return refused ? std::span<std::uint8_t>{} : std::span<std::uint8_t>(bytes, size);
    });
    if (refused && read.ok)
        return Failure<ReadFailure>{{ECANCELED, read.value.status}};
    return read;
}

// Read in one piece of the size the file has: hives are megabytes.
FileRead readWholeFile(const fs::path& file, std::string& text)
{
    text.clear();
    FileRead read = readWholeFile(file, [&](std::size_t size) {
        text.resize(size);
        return reinterpret_cast<std::uint8_t*>(text.data());
    });
    text.resize(read.ok ? read.value.size : 0);
    return read;
}

}  // namespace vexil::files
