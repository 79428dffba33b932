#include <vexil/registry/prefix_lock.h>

#include <vexil/files/write_target.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexil::registry {

namespace fs = std::filesystem;

PrefixLock::~PrefixLock()
{
    release();
}

PrefixLock& PrefixLock::operator=(PrefixLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        folder_ = std::exchange(other.folder_, -1);
        name_ = std::move(other.name_);
    }
    return *this;
}

void PrefixLock::release() noexcept
{
    // Only a lock that was taken removes its file, in the folder it was made in, whatever the
    // prefix's path leads to by now.
    if (fd_ >= 0 && folder_ >= 0 && !name_.empty())
        ::unlinkat(folder_, name_.c_str(), 0);
    if (fd_ >= 0)
        ::close(fd_);
    if (folder_ >= 0)
        ::close(folder_);
    fd_ = -1;
    folder_ = -1;
    name_.clear();
}

StoreResult<PrefixLock> PrefixLock::take(const fs::path& prefix, const fs::path& hive, std::chrono::milliseconds wait)
{
    const fs::path file = prefix / fileName;
    auto refused = [&](const std::string& problem) {
        return StoreResult<PrefixLock>::failure(
            {.kind = StoreFailureKind::unwritableFile, .path = hive, .failedFile = file, .problem = problem});
    };
    // The prefix is walked as the writers walk it: a link of another user on the way is refused,
    // and the file is made, checked and removed relative to the folder that was checked.
    Result<files::WriteTarget> place = files::resolveWriteTarget(file, files::LastName::keep);
    if (!place.ok)
        return refused("the lock file cannot be made: " + place.error);
    const int folder = place.value.folder.fd();
    const std::string name = place.value.name;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Read access is enough for flock; a link or a pipe planted under the name is not
        // opened (O_NONBLOCK: a pipe would wait for a writer).
        const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0)
            return refused("the lock file cannot be made: " + std::string(std::strerror(errno)));
        PrefixLock lock;
        lock.fd_ = fd;
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode))
            return refused("the lock file is not a file");
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                return refused("the lock file cannot be locked: " + std::string(std::strerror(errno)));
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return StoreResult<PrefixLock>::failure({.kind = StoreFailureKind::busy, .path = prefix});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The run before may have removed the file between our open and our lock.
        struct stat named {};
        if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            lock.folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
            if (lock.folder_ < 0)
                return refused("the lock file cannot be kept: " + std::string(std::strerror(errno)));
            lock.name_ = name;
            return StoreResult<PrefixLock>::success(std::move(lock));
        }
    }
}

}  // namespace vexil::registry
