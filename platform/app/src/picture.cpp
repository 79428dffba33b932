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

}  // namespace

void TPicture::LoadFromFile(const std::string& fileName)
{
    const FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        fail(fileName, std::strerror(errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        fail(fileName, std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        fail(fileName, "it is a folder, not a file");
    if (!S_ISREG(status.st_mode))
        fail(fileName, "it is not a file");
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
