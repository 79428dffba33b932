#include "presentation.h"

#include "raster/convert.h"
#include "raster/rect.h"

#include <algorithm>
#include <new>

namespace vexil::d3d {

HRESULT presentTo(const PixelBuffer& backBuffer, HWND window)
{
    if (!PresentTarget::isLive(window))
        return D3DERR_INVALIDCALL;
    auto frame = std::make_shared<Frame>();
    frame->width = backBuffer.width();
    frame->height = backBuffer.height();
    frame->pixels.resize(std::size_t(frame->width) * std::size_t(frame->height));
    for (int y = 0; y < frame->height; ++y)
        raster::rowToOpaqueArgb(backBuffer.row(y), backBuffer.format(),
                                frame->pixels.data() + std::size_t(y) * std::size_t(frame->width), frame->width);
    window->present(std::move(frame));
    return D3D_OK;
}

namespace {

void placeFrame(PixelBuffer& desktop, const Frame& frame, POINT origin, ClientSize client)
{
    if (frame.width < 1 || frame.height < 1 || client.width < 1 || client.height < 1)
        return;
    const raster::Rect area =
        raster::Rect::at(origin.x, origin.y, client.width, client.height).intersected(raster::boundsOf(desktop));
    if (area.empty())
        return;
    const auto x0 = int(area.left), x1 = int(area.right);
    const bool sameSize = frame.width == client.width && frame.height == client.height;
    for (auto y = int(area.top); y < int(area.bottom); ++y) {
        const int clientY = y - origin.y;
        const int frameY = sameSize ? clientY : int((long long)clientY * frame.height / client.height);
        const std::uint32_t* source = frame.pixels.data() + std::size_t(frameY) * std::size_t(frame.width);
        auto* target = reinterpret_cast<std::uint32_t*>(desktop.row(y));
        if (sameSize) {
            std::copy(source + (x0 - origin.x), source + (x1 - origin.x), target + x0);
        } else {
            for (int x = x0; x < x1; ++x)
                target[x] = source[(long long)(x - origin.x) * frame.width / client.width];
        }
    }
}

}  // namespace

void composeDesktop(PixelBuffer& desktop)
{
    for (int y = 0; y < desktop.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(desktop.row(y));
        std::fill(row, row + desktop.width(), 0xFF000000u);
    }
    for (PresentTarget* window : PresentTarget::liveTargets()) {
        if (auto frame = window->lastFrame())
            placeFrame(desktop, *frame, window->clientOrigin(), window->clientSize());
    }
}

}  // namespace vexil::d3d
