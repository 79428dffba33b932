#include <vexil/app/picture.h>

#include <vexil/bitmap/large_buffer.h>
#include <vexil/bitmap/picture.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace vexil::app {

namespace {

[[noreturn]] void fail(const std::string& name, const std::string& reason)
{
    throw PictureError("Cannot load the picture \"" + name + "\": " + reason);
}

// Textures are made from the file image, whose size the graphics layer takes as 32 bits.
constexpr std::uint64_t maxFileSize = std::numeric_limits<std::uint32_t>::max();

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Why a file of this kind cannot be a picture; empty for a regular file.
std::string notAFile(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return "it is a folder, not a file";
    if (S_ISFIFO(mode))
        return "it is a named pipe, not a file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a file";
    return "it is not a file";
}

}  // namespace

void TPicture::LoadFromFile(const std::string& fileName)
{
    // A pipe, socket or device would block the open or the read until someone else writes to it:
    // refused by its kind first, and opened without blocking in case it was swapped meanwhile.
    struct stat status {};
    if (::stat(fileName.c_str(), &status) == 0)
        if (std::string reason = notAFile(status.st_mode); !reason.empty())
            fail(fileName, reason);
    const FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        fail(fileName, std::strerror(errno));
    if (::fstat(file.get(), &status) != 0)
        fail(fileName, std::strerror(errno));
    if (std::string reason = notAFile(status.st_mode); !reason.empty())
        fail(fileName, reason);
    if (std::uint64_t(status.st_size) > maxFileSize)
        fail(fileName, "the file is larger than 4 GiB");

    // One sized read at the speed of the disk; read() may hand it over in parts.
    const auto size = std::size_t(status.st_size);
    auto buffer = std::make_shared<bitmap::LargeBuffer>(
        bitmap::LargeBuffer::allocate(size, bitmap::LargeBuffer::Contents::uninitialised));
    if (!*buffer)
        fail(fileName, "not enough memory for the file");
    std::uint8_t* bytes = buffer->data();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(file.get(), bytes + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(fileName, std::strerror(errno));
        if (got == 0)
            break;  // the file shrank while we read: what is there is the file
        done += std::size_t(got);
    }
    adopt(std::shared_ptr<const std::uint8_t>(buffer, bytes), done, fileName);
}

void TPicture::LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& name)
{
    auto buffer = std::make_shared<bitmap::LargeBuffer>(
        bitmap::LargeBuffer::allocate(bytes.size(), bitmap::LargeBuffer::Contents::uninitialised));
    if (!*buffer)
        fail(name, "not enough memory for the file");
    if (!bytes.empty())
        std::memcpy(buffer->data(), bytes.data(), bytes.size());
    adopt(std::shared_ptr<const std::uint8_t>(buffer, buffer->data()), bytes.size(), name);
}

void TPicture::adopt(std::shared_ptr<const std::uint8_t> file, std::size_t size, const std::string& name)
{
    // The headers only (and a pass over a run-length stream's codes): the pixels are decoded once,
    // into the texture.
    const bitmap::Result<bitmap::PictureSize> checked = bitmap::checkPicture({file.get(), size});
    if (!checked.ok)
        fail(name, checked.error.empty() ? "it is not a picture" : checked.error);
    auto graphic = std::make_shared<Graphic>();
    graphic->width = checked.value.width;
    graphic->height = checked.value.height;
    graphic->file = std::move(file);
    graphic->size = size;
    graphic_ = std::move(graphic);
}

std::span<const std::uint8_t> TPicture::FileImage() const
{
    if (!graphic_)
        return {};
    return {graphic_->file.get(), graphic_->size};
}

}  // namespace vexil::app
