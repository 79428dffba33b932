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
    auto frame = window->frameToFill(backBuffer.width(), backBuffer.height());
    for (int y = 0; y < frame->height; ++y)
        raster::rowToOpaqueArgb(backBuffer.row(y), backBuffer.format(),
                                frame->pixels.data() + std::size_t(y) * std::size_t(frame->width), frame->width);
    window->presentFilled(std::move(frame));
    return D3D_OK;
}

namespace {

void placeFrame(PixelBuffer& desktop, const Frame& frame, POINT origin, ClientSize client, std::uint32_t background)
{
    const raster::Rect area =
        raster::Rect::at(origin.x, origin.y, client.width, client.height).intersected(raster::boundsOf(desktop));
    if (area.empty())
        return;
    const raster::Rect shown =
        raster::Rect::at(origin.x, origin.y, std::max(frame.width, 0), std::max(frame.height, 0)).intersected(area);
    const auto x0 = int(area.left), x1 = int(area.right);
    for (auto y = int(area.top); y < int(area.bottom); ++y) {
        auto* target = reinterpret_cast<std::uint32_t*>(desktop.row(y));
        if (shown.empty() || y < int(shown.top) || y >= int(shown.bottom)) {
            std::fill(target + x0, target + x1, background);
            continue;
        }
        const std::uint32_t* source = frame.pixels.data() + std::size_t(y - origin.y) * std::size_t(frame.width);
        const auto s0 = int(shown.left), s1 = int(shown.right);
        std::copy(source + (s0 - origin.x), source + (s1 - origin.x), target + s0);
        std::fill(target + x0, target + s0, background);
        std::fill(target + s1, target + x1, background);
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
            placeFrame(desktop, *frame, window->clientOrigin(), window->clientSize(), window->backgroundColour());
    }
}

}  // namespace vexil::d3d
