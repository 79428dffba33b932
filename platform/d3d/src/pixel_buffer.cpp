#include "pixel_buffer.h"

#include <vexil/bitmap/pixel.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace vexil::d3d {

int bytesPerPixel(D3DFORMAT format)
{
    // Not a switch: D3DFORMAT has many members that we do not store.
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)
        return 4;
    if (format == D3DFMT_R5G6B5 || format == D3DFMT_D16)
        return 2;
    return 0;
}

bool isRenderTargetFormat(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5;
}

Result<std::shared_ptr<PixelBuffer>, HRESULT> PixelBuffer::create(int width, int height, D3DFORMAT format, int maxSide,
                                                                  Contents contents)
{
    const int bpp = bytesPerPixel(format);
    if (bpp == 0 || width < 1 || height < 1 || !sizeFits(UINT(width), UINT(height), maxSide))
        return Failure<HRESULT>{D3DERR_INVALIDCALL};
    // Rows start on 16 bytes so vector loops may read whole rows; sides are capped at 65,536 and
    // pixels at 4 bytes, so neither the pitch nor the size can overflow.
    const int pitch = (width * bpp + 15) & ~15;
    const std::size_t bytes = std::size_t(pitch) * std::size_t(height);
    // Big buffers come zeroed from the system, so "cleared" costs nothing more for them.
    bitmap::LargeBuffer memory = bitmap::LargeBuffer::allocate(
        bytes, contents == Contents::cleared ? bitmap::LargeBuffer::Contents::zeroed
                                             : bitmap::LargeBuffer::Contents::uninitialised);
    if (!memory)
        return Failure<HRESULT>{E_OUTOFMEMORY};
    if (contents == Contents::cleared && format == D3DFMT_X8R8G8B8) {
        // The X byte of every pixel is 0xFF from the start, as drawing keeps it.
        auto* pixels = reinterpret_cast<std::uint32_t*>(memory.data());
        std::fill(pixels, pixels + bytes / 4, bitmap::opaqueAlpha);
    }
    std::shared_ptr<PixelBuffer> buffer(new (std::nothrow) PixelBuffer);
    if (!buffer)
        return Failure<HRESULT>{E_OUTOFMEMORY};
    buffer->width_ = width;
    buffer->height_ = height;
    buffer->format_ = format;
    buffer->pitch_ = pitch;
    buffer->data_ = std::move(memory);
    static std::atomic<std::uint64_t> lastId{0};
    buffer->id_ = ++lastId;
    return Result<std::shared_ptr<PixelBuffer>, HRESULT>::success(std::move(buffer));
}

namespace {

// a grown to take in b; a may be empty (all zero), b is not.
void unite(RECT& a, const RECT& b)
{
    if (a.left >= a.right) {
        a = b;
        return;
    }
    a.left = std::min(a.left, b.left);
    a.top = std::min(a.top, b.top);
    a.right = std::max(a.right, b.right);
    a.bottom = std::max(a.bottom, b.bottom);
}

}  // namespace

void PixelBuffer::markWritten(RECT area)
{
    area.left = std::clamp<LONG>(area.left, 0, width_);
    area.right = std::clamp<LONG>(area.right, 0, width_);
    area.top = std::clamp<LONG>(area.top, 0, height_);
    area.bottom = std::clamp<LONG>(area.bottom, 0, height_);
    if (area.left >= area.right || area.top >= area.bottom)
        return;
    unite(written_, area);
    if (background_) {
        RECT& drawn = background_->drawn;
        unite(drawn, area);
        if (drawn.left == 0 && drawn.top == 0 && drawn.right == width_ && drawn.bottom == height_)
            background_.reset();
    }
}

}  // namespace vexil::d3d
