#include <vexil/files/atomic_file.h>

#include "write_all.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexil::files {

namespace fs = std::filesystem;

FileWriteError::FileWriteError(fs::path file, std::string reason)
    : std::runtime_error(file.string() + ": " + reason), file_(std::move(file)), reason_(std::move(reason))
{
}

namespace {

// Closes the descriptor and removes the temporary file unless the rename went through.
class TempFile {
public:
    explicit TempFile(const fs::path& target)
    {
        std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        name_.assign(pattern.begin(), pattern.end());
        name_.push_back('\0');
        fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    }
    ~TempFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!committed_ && fd_ != -1)
            ::unlink(name_.data());
    }
    int fd() const { return fd_; }
    const char* name() const { return name_.data(); }
    bool close()
    {
        int fd = fd_;
        fd_ = -2;  // closed, but the file still exists until committed
        return ::close(fd) == 0;
    }
    void committed() { committed_ = true; }

private:
    std::string name_;
    int fd_ = -1;
    bool committed_ = false;
};

std::string errnoText(int error)
{
    return std::strerror(error);
}

// Whether the file at `file` may be replaced. A rename needs only the folder's write permission,
// but a file the user could not overwrite in place must stay: the writer refuses it as the
// platform the programs were written for did. The check is made on the opened file itself: an
// open for writing (without truncating or creating) succeeds exactly when the user may overwrite
// it, except for root, and the mode must hold a write bit (a read-only file is read-only for root
// too). Returns the old file's mode, or nothing when there is no file yet.
std::optional<mode_t> replaceableMode(const fs::path& file)
{
    int fd;
    do
        fd = ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return std::nullopt;
        if (error == EISDIR)
            throw FileWriteError(file, "a folder is in the way");
        throw FileWriteError(file, errnoText(error));
    }
    struct stat old {};
    const bool known = ::fstat(fd, &old) == 0;
    const int error = errno;
    ::close(fd);
    if (!known)
        throw FileWriteError(file, errnoText(error));
    if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        throw FileWriteError(file, "the file is read-only");
    return old.st_mode & 07777;
}

}  // namespace

void writeFileAtomically(const fs::path& file, std::string_view bytes)
{
    std::error_code ec;
    if (fs::is_directory(file, ec))
        throw FileWriteError(file, "a folder is in the way");
    // Checked before anything is written, so a refused file leaves no temporary file behind.
    const std::optional<mode_t> oldMode = replaceableMode(file);

    TempFile temp(file);
    if (temp.fd() < 0)
        throw FileWriteError(file, errnoText(errno));
    ::fchmod(temp.fd(), oldMode.value_or(0644));

    if (const int error = writeAllAndSync(temp.fd(), bytes))
        throw FileWriteError(file, errnoText(error));
    if (!temp.close())
        throw FileWriteError(file, errnoText(errno));
    // Once more right before the rename: the old file may have been made read-only, or put in
    // place, while the new one was written.
    (void)replaceableMode(file);
    if (::rename(temp.name(), file.c_str()) != 0)
        throw FileWriteError(file, errnoText(errno));
    temp.committed();
}

// Read in one piece of the size the file has: hives are megabytes.
std::optional<std::string> readWholeFile(const fs::path& file, struct stat* identity)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (identity)
            *identity = st;
        std::string bytes(static_cast<size_t>(st.st_size), '\0');
        size_t got = 0;
        bool failed = false;
        for (;;) {
            if (got == bytes.size())
                bytes.resize(bytes.size() + 65536);  // the file grew while read
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            got += static_cast<size_t>(n);
        }
        if (!failed) {
            bytes.resize(got);
            text = std::move(bytes);
        }
    }
    ::close(fd);
    return text;
}

}  // namespace vexil::files
