#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexil::testing {

// Holds a write lock on a file the way a running wineserver holds its "lock" file, for as long
// as this object lives. The file and its folders are made when missing.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& file);
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// A child process that works in `folder` (made when missing) and holds the write lock on the
// "lock" file there, as a running wineserver does in its server folder, until this object is
// destroyed. With `uid`, the child runs as that user (and group of the same number), as another
// user's Wine would; that needs root, and a folder the user may enter.
class ServerLikeProcess {
public:
    explicit ServerLikeProcess(const std::filesystem::path& folder, std::optional<unsigned> uid = std::nullopt);
    ~ServerLikeProcess();
    ServerLikeProcess(const ServerLikeProcess&) = delete;
    ServerLikeProcess& operator=(const ServerLikeProcess&) = delete;

    // True once the child works in the folder and holds the lock.
    bool started() const { return started_; }
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    bool started_ = false;
};

// The name of the folder in which Wine keeps the server of `prefix`: "server-<device>-<inode>"
// of the prefix folder, in hexadecimal.
std::string wineServerFolderName(const std::filesystem::path& prefix);

}  // namespace vexil::testing
