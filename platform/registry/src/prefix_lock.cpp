#include <vexil/registry/prefix_lock.h>

#include <cerrno>
#include <cstring>
#include <thread>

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
        fd_ = other.fd_;
        file_ = std::move(other.file_);
        other.fd_ = -1;
    }
    return *this;
}

void PrefixLock::release() noexcept
{
    if (fd_ < 0)
        return;
    // Only a lock that was taken removes its file.
    if (!file_.empty())
        ::unlink(file_.c_str());
    ::close(fd_);
    fd_ = -1;
}

StoreResult<PrefixLock> PrefixLock::take(const fs::path& prefix, const fs::path& hive, std::chrono::milliseconds wait)
{
    const fs::path file = prefix / fileName;
    auto refused = [&](const std::string& problem) {
        return StoreResult<PrefixLock>::failure(
            {.kind = StoreFailureKind::unwritableFile, .path = hive, .failedFile = file, .problem = problem});
    };
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        // Read access is enough for flock; a link or a pipe planted under the name is not
        // opened (O_NONBLOCK: a pipe would wait for a writer).
        const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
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
        if (::stat(file.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            lock.file_ = file;
            return StoreResult<PrefixLock>::success(std::move(lock));
        }
    }
}

}  // namespace vexil::registry
