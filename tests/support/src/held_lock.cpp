/*
 * Holds record locks on files from two sides. HeldLock takes one in this process and keeps it for
 * as long as its descriptor is open, while ServerLikeProcess forks a child that locks a file and
 * sleeps until the destructor kills it. A pipe tells the parent whether the child got that far.
 */
#include <vexil/testing/held_lock.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace vexil::testing {

HeldLock::HeldLock(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Locks the first byte alone; the child below leaves l_len at 0, which covers the whole file.
    lock.l_len = 1;
    // An open-file-description lock, so that this process's own F_GETLK sees it.
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
}

HeldLock::~HeldLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

ServerLikeProcess::ServerLikeProcess(const std::filesystem::path& folder, std::optional<unsigned> uid)
{
    std::filesystem::create_directories(folder);
    int ready[2];
    if (::pipe(ready) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exit.
        ::close(ready[0]);
        // The group changes first, since a process that has given up root may no longer set it.
        if (uid && (::setgid(*uid) != 0 || ::setuid(*uid) != 0))
            ::_exit(1);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(1);
        // The name is relative to the folder entered above. The descriptor stays open because
        // closing it would drop the lock.
        int fd = ::open("lock", O_RDWR | O_CREAT, 0600);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0)
            ::_exit(1);
        char yes = 'y';
        if (::write(ready[1], &yes, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char answer = 0;
    // A child that exits early writes nothing, and with the parent's write end closed the read
    // returns 0 instead of blocking.
    started_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == 'y';
    ::close(ready[0]);
}

ServerLikeProcess::~ServerLikeProcess()
{
    // After a failed fork pid_ is -1, which kill would take as every process it may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string wineServerFolderName(const std::filesystem::path& prefix)
{
    struct stat st {};
    ::stat(prefix.c_str(), &st);
    char name[64];
    // Both numbers are in hex: device 2051 and inode 4660 give "server-803-1234".
    std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return name;
}

}  // namespace vexil::testing
