#include <vexil/bitmap/tpicture.h>

#include "bands.h"

#include <vexil/bitmap/large_buffer.h>
#include <vexil/bitmap/picture.h>
#include <vexil/bitmap/picture_format.h>
#include <vexil/files/atomic_file.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace vexil::bitmap {

namespace {

[[noreturn]] void fail(const std::string& name, const std::string& reason)
{
    throw PictureError("Cannot load the picture \"" + name + "\": " + reason);
}

// A picture's headers lie in its first bytes; the rest of the file is read in chunks of this size.
constexpr std::size_t headBytes = std::size_t{64} << 10;
constexpr std::size_t chunkBytes = std::size_t{8} << 20;
// From this size on, a step reads a chunk on each of a few threads side by side: a serial read
// faults in and copies a big file on one core while the decode after it runs in bands.
constexpr std::int64_t partedBytes = std::int64_t{32} << 20;

// Textures are made from the file image, whose size the graphics layer takes as 32 bits.
constexpr std::uint64_t maxFileSize = std::numeric_limits<std::uint32_t>::max();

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

void TPicture::LoadFromFile(const std::string& fileName, DecodeControl* control)
{
    // A pipe, socket or device would block the open or the read until someone else writes to it:
    // refused by its kind first; the reader opens without blocking in case it was swapped meanwhile.
    struct stat status {};
    if (::stat(fileName.c_str(), &status) == 0)
        if (std::string reason = notAFile(status.st_mode); !reason.empty())
            fail(fileName, reason);

    // The head first; from it the format's row tells how many bytes the picture needs, and only
    // those are read, in chunks that look at the cancel flag, into memory nothing cleared first.
    // Once they are read, the row is asked again with all of them: metadata that runs past the
    // head may need more.
    std::vector<std::uint8_t> head;
    std::shared_ptr<LargeBuffer> buffer;
    const PictureFormat* format = nullptr;
    std::size_t needed = 0;
    std::string refusal;
    bool cancelled = false;
    // Room for `bytes` with the `kept` bytes read so far in front; false when there is none.
    const auto makeRoom = [&](std::uint64_t bytes, const std::uint8_t* from, std::size_t kept) {
        if (bytes > maxFileSize) {
            refusal = "the file is larger than 4 GiB";
            return false;
        }
        auto grown = std::make_shared<LargeBuffer>(
            LargeBuffer::allocate(static_cast<std::size_t>(bytes), LargeBuffer::Contents::uninitialised));
        if (!*grown) {
            refusal = "not enough memory for the file";
            return false;
        }
        std::memcpy(grown->data(), from, kept);
        buffer = std::move(grown);
        return true;
    };
    int parts = 1;
    const files::FileRead read =
        files::readFileInParts(fileName, [&](std::size_t done, std::size_t size) -> files::ReadStep {
            if (done == 0 && head.empty()) {
                head.resize(std::min(size, headBytes));
                return {head};
            }
            if (!buffer) {
                const std::span<const std::uint8_t> got(head.data(), done);
                format = findPictureFormat(got);
                const std::uint64_t wanted = format ? format->bytesNeeded(got, size) : done;
                if (!makeRoom(wanted, head.data(), std::min<std::uint64_t>(done, wanted)))
                    return {};
                needed = static_cast<std::size_t>(wanted);
                parts = detail::bandCount(std::int64_t(needed), partedBytes);
                head = {};
            } else if (done >= needed && needed < size && format) {
                const std::uint64_t wanted = format->bytesNeeded({buffer->data(), done}, size);
                if (wanted > needed) {
                    // Grown at least twice over, so that a picture asking for a little more at a
                    // time is not copied again and again.
                    const std::uint64_t room =
                        std::max<std::uint64_t>(wanted, std::min<std::uint64_t>(size, 2 * needed));
                    if (room > buffer->size() && !makeRoom(room, buffer->data(), done))
                        return {};
                    needed = static_cast<std::size_t>(wanted);
                }
            }
            if (done >= needed)
                return {};
            if (control) {
                if (control->cancelled()) {
                    cancelled = true;
                    return {};
                }
                control->report(std::int64_t(done), std::int64_t(needed));
            }
            // A step ends on a chunk's boundary, so that no two parts of later steps share a huge
            // page of the buffer.
            const std::size_t end = std::min(needed, (done / chunkBytes + std::size_t(parts)) * chunkBytes);
            // No thread for a few bytes: the last step may be the file's tail.
            const auto stepParts =
                std::min<std::size_t>(std::size_t(parts), (end - done + chunkBytes - 1) / chunkBytes);
            return {{buffer->data() + done, end - done}, int(stepParts)};
        });
    if (cancelled)
        fail(fileName, decodeCancelledReason);
    if (!refusal.empty())
        fail(fileName, refusal);
    if (!read.ok && read.error.status.st_mode != 0 && !S_ISREG(read.error.status.st_mode))
        fail(fileName, notAFile(read.error.status.st_mode));
    if (!read.ok)
        fail(fileName, std::strerror(read.error.errorNumber));
    if (!buffer) {
        // An empty file: no bytes, no picture.
        LoadFromBytes({}, fileName);
        return;
    }
    adopt(std::shared_ptr<const std::uint8_t>(buffer, buffer->data()), std::min(read.value.size, needed), fileName);
}

void TPicture::LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& name)
{
    auto buffer =
        std::make_shared<LargeBuffer>(LargeBuffer::allocate(bytes.size(), LargeBuffer::Contents::uninitialised));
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
    const Result<PictureSize> checked = checkPicture({file.get(), size});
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

}  // namespace vexil::bitmap
