#pragma once

// The platform's picture object: one graphic read from a file, kept in its own file format so
// that it can be written out again unchanged. Its pixels are decoded elsewhere, once, from the
// file image (decodePictureInto in picture.h).

#include <vexil/bitmap/decode_control.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace vexil::bitmap {

// A file that cannot be read as a picture; the message names the file and the reason.
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TPicture {
public:
    TPicture() = default;
    TPicture(const TPicture& other) { Assign(other); }
    TPicture& operator=(const TPicture& other)
    {
        Assign(other);
        return *this;
    }

    // No graphic at all, or a graphic without pixels.
    bool HasGraphic() const { return graphic_ != nullptr; }
    bool Empty() const { return !graphic_ || graphic_->width == 0 || graphic_->height == 0; }
    int Width() const { return graphic_ ? graphic_->width : 0; }
    int Height() const { return graphic_ ? graphic_->height : 0; }

    // Reads the bytes of the file that its picture needs (the rest of a longer file is left
    // unread) and checks what its headers say, without decoding its pixels (checkPicture).
    // Throws PictureError and keeps the graphic held before when the file cannot be read, is not
    // a regular file (a pipe, socket or device is refused before anything is read from it), is no
    // picture, or is over the picture limits (65,536 pixels on a side, 2^28 pixels) or 4 GiB.
    // With a control, the read reports its progress there and stops, with decodeCancelledReason,
    // within a chunk of being cancelled; what it read is freed.
    void LoadFromFile(const std::string& fileName, DecodeControl* control = nullptr);
    // The same from bytes; `name` stands for the file in the message.
    void LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& name);
    // Copies the other picture's graphic (shared: a graphic never changes once read).
    void Assign(const TPicture& other) { graphic_ = other.graphic_; }
    void Clear() { graphic_.reset(); }

    // The graphic as a complete file image in its own format; empty without a graphic.
    std::span<const std::uint8_t> FileImage() const;

private:
    struct Graphic {
        int width = 0;
        int height = 0;
        // Not a vector: a big file is read straight into memory that nothing cleared first.
        std::shared_ptr<const std::uint8_t> file;
        std::size_t size = 0;
    };
    void adopt(std::shared_ptr<const std::uint8_t> file, std::size_t size, const std::string& name);
    std::shared_ptr<const Graphic> graphic_;
};

}  // namespace vexil::bitmap
