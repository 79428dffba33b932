#include "presentation.h"

#include "raster/convert.h"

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
    const int x0 = std::max<int>(0, origin.x);
    const int y0 = std::max<int>(0, origin.y);
    const int x1 = int(std::min<long long>(desktop.width(), (long long)origin.x + client.width));
    const int y1 = int(std::min<long long>(desktop.height(), (long long)origin.y + client.height));
    if (x0 >= x1 || y0 >= y1)
        return;
    const bool sameSize = frame.width == client.width && frame.height == client.height;
    for (int y = y0; y < y1; ++y) {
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
