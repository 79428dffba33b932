#pragma once

#include <vexil/registry/registry.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace vexil::registry {

// The exclusive lock one writing run holds on its prefix, from its first read to its last write:
// an flock on a file in the prefix, so that a second run waits for the first instead of writing
// over its changes. Released when the object goes (or the process ends). The holder removes the
// file before it lets go, so a run leaves the prefix as it found it; a waiter that then holds
// the lock of a removed file sees that the name no longer leads to it and locks afresh.
class PrefixLock {
public:
    PrefixLock() = default;
    ~PrefixLock();
    PrefixLock(PrefixLock&& other) noexcept : fd_(other.fd_), folder_(other.folder_), name_(std::move(other.name_))
    {
        other.fd_ = -1;
        other.folder_ = -1;
    }
    PrefixLock& operator=(PrefixLock&& other) noexcept;
    PrefixLock(const PrefixLock&) = delete;
    PrefixLock& operator=(const PrefixLock&) = delete;

    // Waits up to `wait` for the lock. Refused: busy when another run still holds it, and
    // unwritableFile (naming `hive`) when the lock file cannot be made or is no regular file.
    static StoreResult<PrefixLock> take(const std::filesystem::path& prefix, const std::filesystem::path& hive,
                                        std::chrono::milliseconds wait);

    // The lock file's name in the prefix.
    static constexpr const char* fileName = ".vexil-installer.lock";

private:
    void release() noexcept;

    int fd_ = -1;
    int folder_ = -1;   // the prefix folder as it was checked, for the file's removal
    std::string name_;  // the file's name there, once the lock is taken
};

}  // namespace vexil::registry
