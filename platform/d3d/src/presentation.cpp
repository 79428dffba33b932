#include "presentation.h"

#include "raster/convert.h"
#include "raster/rect.h"

#include <algorithm>
#include <new>

namespace vexil::d3d {

namespace {

// Converts into `shown` only the parts of `look` that differ from it; returns the rectangle they
// lie in (empty when the picture is the same).
RECT changeInPlace(const PixelBuffer& backBuffer, Frame& shown, const RECT& look)
{
    const int bytes = bytesPerPixel(backBuffer.format());
    RECT changed{shown.width, shown.height, 0, 0};
    for (int y = int(look.top); y < int(look.bottom); ++y) {
        const std::uint8_t* row = backBuffer.row(y) + std::size_t(look.left) * bytes;
        std::uint32_t* out = shown.pixels.data() + std::size_t(y) * std::size_t(shown.width) + look.left;
        const raster::PixelRun run = raster::changedRun(row, backBuffer.format(), out, int(look.right - look.left));
        if (run.begin == run.end)
            continue;
        raster::rowToOpaqueArgb(row + std::size_t(run.begin) * bytes, backBuffer.format(), out + run.begin,
                                run.end - run.begin);
        changed.left = std::min<LONG>(changed.left, look.left + run.begin);
        changed.right = std::max<LONG>(changed.right, look.left + run.end);
        changed.top = std::min<LONG>(changed.top, y);
        changed.bottom = y + 1;
    }
    return changed.right > changed.left ? changed : RECT{};
}

}  // namespace

HRESULT presentTo(PixelBuffer& backBuffer, HWND window)
{
    if (!PresentTarget::isLive(window))
        return D3DERR_INVALIDCALL;
    // Nothing of a minimised window is on screen: the frame presented after it is restored shows.
    if (window->minimised())
        return D3D_OK;
    // Successive frames often differ in a small part (a sprite on a cleared background) or not
    // at all (a paused animation): only that part is converted and painted again. While the window
    // still shows what these pixels were last presented as, only the part written since can differ.
    if (Frame* shown = window->frameToChange(backBuffer.width(), backBuffer.height())) {
        // A window on show has a version above 0; a buffer never presented has presentedAs 0.
        const bool known = backBuffer.presentedAs == window->shownVersion();
        const RECT look = known ? backBuffer.written() : RECT{0, 0, backBuffer.width(), backBuffer.height()};
        window->presentChanged(changeInPlace(backBuffer, *shown, look));
    } else {
        auto frame = window->frameToFill(backBuffer.width(), backBuffer.height());
        const PixelBuffer& pixels = backBuffer;
        for (int y = 0; y < frame->height; ++y)
            raster::rowToOpaqueArgb(pixels.row(y), pixels.format(),
                                    frame->pixels.data() + std::size_t(y) * std::size_t(frame->width), frame->width);
        window->presentFilled(std::move(frame));
    }
    backBuffer.forgetWritten();
    backBuffer.presentedAs = window->shownVersion();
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
