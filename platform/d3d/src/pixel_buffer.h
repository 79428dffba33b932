#pragma once

// The memory behind every surface and texture level: rows of one pixel format, 64-byte aligned.

#include "software_caps.h"

#include <vexil/bitmap/large_buffer.h>
#include <vexil/d3d/types.h>
#include <vexil/result.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace vexil::d3d {

// Largest side of a texture or any other surface (back buffers, image surfaces): the limit the
// adapter's caps record states.
constexpr int kMaxTextureSize = int(softwareMaxTextureSize);
constexpr int kMaxSurfaceSize = int(softwareMaxTextureSize);
// Most pixels in one buffer.
constexpr std::uint64_t kMaxPixels = softwareMaxTexels;

// True when width x height fits the side limit and the pixel count limit.
constexpr bool sizeFits(UINT width, UINT height, int maxSide)
{
    return width >= 1 && height >= 1 && width <= UINT(maxSide) && height <= UINT(maxSide) &&
           std::uint64_t(width) * height <= kMaxPixels;
}

// Bytes per pixel of a format we can store, 0 for any other.
int bytesPerPixel(D3DFORMAT format);
bool isRenderTargetFormat(D3DFORMAT format);

class PixelBuffer {
public:
    // Whether a new buffer's pixels are zero (X8R8G8B8: opaque black) or left for the caller,
    // who writes every one of them before anyone reads it.
    enum class Contents { cleared, uninitialised };

    // Fails with the code a Direct3D call answers: D3DERR_INVALIDCALL for a size that does not
    // fit (sizeFits) or a format we cannot store, E_OUTOFMEMORY when there is no memory for it.
    static Result<std::shared_ptr<PixelBuffer>, HRESULT> create(int width, int height, D3DFORMAT format, int maxSide,
                                                                Contents contents = Contents::cleared);

    int width() const { return width_; }
    int height() const { return height_; }
    D3DFORMAT format() const { return format_; }
    int pitch() const { return pitch_; }
    std::size_t byteSize() const { return std::size_t(pitch_) * std::size_t(height_); }

    // Reading and writing the pixels marks nothing: a writer reports the part it wrote with
    // markWritten(), so that a present can look at just what may have changed.
    std::uint8_t* row(int y) { return data_.data() + std::size_t(y) * std::size_t(pitch_); }
    const std::uint8_t* row(int y) const { return data_.data() + std::size_t(y) * std::size_t(pitch_); }
    std::uint8_t* bits() { return data_.data(); }
    const std::uint8_t* bits() const { return data_.data(); }

    // The part written since forgetWritten(), clipped to the buffer; empty (all zero) when none.
    const RECT& written() const { return written_; }
    void markWritten(RECT area);
    void markAllWritten()
    {
        written_ = {0, 0, width_, height_};
        background_.reset();
    }
    void forgetWritten() { written_ = {}; }

    // What the last clear of the whole buffer left, while it still tells something: every pixel
    // outside `drawn` holds `value` (one pixel in the buffer's format). Every writer marks what it
    // writes, which grows `drawn`, so a clear and a present can tell the part that may differ
    // from the rest without looking at it; once the whole buffer may have been written it is
    // forgotten.
    struct Background {
        std::uint32_t value = 0;
        RECT drawn{};  // empty (all zero) while nothing was written since the clear
    };
    const std::optional<Background>& background() const { return background_; }
    // After a clear of the whole buffer to `value`.
    void markCleared(std::uint32_t value) { background_ = Background{value, {}}; }
    // The one value every pixel holds: a whole clear wrote it and nothing was written since.
    std::optional<std::uint32_t> uniformValue() const
    {
        if (background_ && background_->drawn.left >= background_->drawn.right)
            return background_->value;
        return std::nullopt;
    }

    // Names these pixels for the life of the process; no other buffer ever has the same id.
    std::uint64_t id() const { return id_; }

    // One lock at a time, shared by a texture and its level surface.
    bool locked = false;

private:
    PixelBuffer() = default;

    int width_ = 0;
    int height_ = 0;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    int pitch_ = 0;
    bitmap::LargeBuffer data_;
    RECT written_{};
    std::optional<Background> background_;
    std::uint64_t id_ = 0;
};

}  // namespace vexil::d3d
