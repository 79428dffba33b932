#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

// Holds a write lock on a file the way a running wineserver holds its "lock" file, for as long
// as this object lives.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& file)
    {
        std::filesystem::create_directories(file.parent_path());
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_len = 1;
        // An open-file-description lock, so that this process's own F_GETLK sees it.
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
    }
    ~HeldLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};
