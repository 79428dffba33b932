#include <vexil/files/atomic_file.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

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

}  // namespace

void writeFileAtomically(const fs::path& file, std::string_view bytes)
{
    std::error_code ec;
    if (fs::is_directory(file, ec))
        throw FileWriteError(file, "a folder is in the way");

    TempFile temp(file);
    if (temp.fd() < 0)
        throw FileWriteError(file, errnoText(errno));

    struct stat old {};
    if (::stat(file.c_str(), &old) == 0)
        ::fchmod(temp.fd(), old.st_mode & 07777);
    else
        ::fchmod(temp.fd(), 0644);

    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(temp.fd(), p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileWriteError(file, errnoText(errno));
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(temp.fd()) != 0)
        throw FileWriteError(file, errnoText(errno));
    if (!temp.close())
        throw FileWriteError(file, errnoText(errno));
    if (::rename(temp.name(), file.c_str()) != 0)
        throw FileWriteError(file, errnoText(errno));
    temp.committed();
}

std::optional<std::string> readWholeFile(const fs::path& file)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(out).str();
}

}  // namespace vexil::files
