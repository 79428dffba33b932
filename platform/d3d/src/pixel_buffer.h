#pragma once

// The memory behind every surface and texture level: rows of one pixel format, 64-byte aligned.

#include "software_caps.h"

#include <vexil/d3d/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vexil::d3d {

// Largest texture side: the limit the adapter's caps record states.
constexpr int kMaxTextureSize = int(softwareMaxTextureSize);
// Largest side of any other surface (back buffers, image surfaces).
constexpr int kMaxSurfaceSize = 16384;

// Bytes per pixel of a format we can store, 0 for any other.
int bytesPerPixel(D3DFORMAT format);
bool isRenderTargetFormat(D3DFORMAT format);

class PixelBuffer {
public:
    // nullptr for a size outside 1..maxSide, a format we cannot store, or no memory.
    static std::shared_ptr<PixelBuffer> create(int width, int height, D3DFORMAT format, int maxSide);

    int width() const { return width_; }
    int height() const { return height_; }
    D3DFORMAT format() const { return format_; }
    int pitch() const { return pitch_; }
    std::size_t byteSize() const { return std::size_t(pitch_) * std::size_t(height_); }

    std::uint8_t* row(int y) { return data_.get() + std::size_t(y) * std::size_t(pitch_); }
    const std::uint8_t* row(int y) const { return data_.get() + std::size_t(y) * std::size_t(pitch_); }
    std::uint8_t* bits() { return data_.get(); }
    const std::uint8_t* bits() const { return data_.get(); }

    // One lock at a time, shared by a texture and its level surface.
    bool locked = false;

private:
    struct AlignedDelete {
        void operator()(std::uint8_t* p) const;
    };

    PixelBuffer() = default;

    int width_ = 0;
    int height_ = 0;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    int pitch_ = 0;
    std::unique_ptr<std::uint8_t[], AlignedDelete> data_;
};

}  // namespace vexil::d3d
