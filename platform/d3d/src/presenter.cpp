#include "presenter.h"

#include <vexil/bitmap/pixel.h>

#include "raster/convert.h"
#include "raster/fill.h"
#include "raster/rect.h"

#include <algorithm>
#include <cstring>
#include <optional>

// Successive frames often differ in a small part (a sprite on a cleared background) or not at all
// (a paused animation). So a present converts as little as it can:
// - while a window still shows the picture that a buffer was last presented as, only the part of
//   the buffer written since (PixelBuffer::written) can differ from it;
// - of that part, only the blocks of pixels that differ from the frame on show are converted, in
//   place, in the same pass that compares them, and the window is told the rectangle they lie in;
// - the pixels that still hold the last whole clear's value (PixelBuffer::background) are
//   compared with and filled from that value, without reading the buffer;
// - the frame on show is changed in place only while no one but the window holds it; otherwise a
//   new frame is filled: the one shown before it, once no one holds that any more, so playing
//   costs no allocation and no page faults a frame, and a frame someone keeps (a screenshot, a
//   test) is never touched.
// Every present gives the window's picture a new version, unique among all windows, so a buffer
// presented to another window in between, or another buffer presented to this one, is seen.

namespace vexil::d3d {

namespace {

RECT wholeOf(const PixelBuffer& buffer)
{
    return {0, 0, buffer.width(), buffer.height()};
}

// Where the back buffer still holds the last whole clear's value (everywhere outside the part
// drawn since), and that value as the window shows it.
struct ClearedArea {
    bool known = false;
    RECT drawn{};
    std::uint32_t shown = 0;

    explicit ClearedArea(const PixelBuffer& backBuffer)
    {
        const std::optional<PixelBuffer::Background>& background = backBuffer.background();
        if (!background)
            return;
        known = true;
        drawn = background->drawn;
        std::uint8_t pixel[4];
        std::memcpy(pixel, &background->value, sizeof pixel);
        raster::rowToOpaqueArgb(pixel, backBuffer.format(), &shown, 1);
    }

    // Calls part(x0, x1, cleared) for the pieces of pixels [left, right) of row y, left to right;
    // `cleared` tells whether a piece holds the clear's value.
    template <class Part>
    void split(int y, int left, int right, Part part) const
    {
        if (!known) {
            part(left, right, false);
            return;
        }
        if (y < drawn.top || y >= drawn.bottom || drawn.left >= drawn.right) {
            part(left, right, true);
            return;
        }
        const int a = std::clamp(int(drawn.left), left, right);
        const int b = std::clamp(int(drawn.right), left, right);
        if (left < a)
            part(left, a, true);
        if (a < b)
            part(a, b, false);
        if (b < right)
            part(b, right, true);
    }
};

// Converts into `shown` only the parts of `look` that differ from it; returns the rectangle they
// lie in (empty when the picture is the same).
RECT changeInPlace(const PixelBuffer& backBuffer, Frame& shown, const RECT& look)
{
    const D3DFORMAT format = backBuffer.format();
    const int bytes = bytesPerPixel(format);
    const ClearedArea cleared(backBuffer);
    RECT changed{shown.width, shown.height, 0, 0};
    for (int y = int(look.top); y < int(look.bottom); ++y) {
        const std::uint8_t* row = backBuffer.row(y);
        std::uint32_t* out = shown.pixels.data() + std::size_t(y) * std::size_t(shown.width);
        int first = shown.width, last = 0;
        cleared.split(y, int(look.left), int(look.right), [&](int x0, int x1, bool fromValue) {
            raster::PixelRun run;
            if (fromValue) {
                run = raster::runDifferingFrom(out + x0, x1 - x0, cleared.shown);
                raster::fill32(out + x0 + run.begin, std::size_t(run.end - run.begin), cleared.shown);
            } else {
                run = raster::convertChanged(row + std::size_t(x0) * bytes, format, out + x0, x1 - x0);
            }
            if (run.begin != run.end) {
                first = std::min(first, x0 + run.begin);
                last = std::max(last, x0 + run.end);
            }
        });
        if (first >= last)
            continue;
        changed.left = std::min<LONG>(changed.left, first);
        changed.right = std::max<LONG>(changed.right, last);
        changed.top = std::min<LONG>(changed.top, y);
        changed.bottom = y + 1;
    }
    return changed.right > changed.left ? changed : RECT{};
}

void fill(const PixelBuffer& backBuffer, Frame& frame)
{
    frame.width = backBuffer.width();
    frame.height = backBuffer.height();
    frame.pixels.resize(std::size_t(frame.width) * std::size_t(frame.height));
    const int bytes = bytesPerPixel(backBuffer.format());
    const ClearedArea cleared(backBuffer);
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = backBuffer.row(y);
        std::uint32_t* out = frame.pixels.data() + std::size_t(y) * std::size_t(frame.width);
        cleared.split(y, 0, frame.width, [&](int x0, int x1, bool fromValue) {
            if (fromValue)
                raster::fill32(out + x0, std::size_t(x1 - x0), cleared.shown);
            else
                raster::rowToOpaqueArgb(row + std::size_t(x0) * bytes, backBuffer.format(), out + x0, x1 - x0);
        });
    }
}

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

Presenter& Presenter::desktop()
{
    static Presenter instance;
    return instance;
}

void Presenter::open(PresentTarget* window)
{
    std::lock_guard lock(mutex_);
    Window entry;
    entry.target = window;
    windows_.push_back(std::move(entry));
}

void Presenter::close(PresentTarget* window)
{
    std::lock_guard lock(mutex_);
    const auto at = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.target == window; });
    if (at == windows_.end())
        return;
    forgetSource(*at);
    windows_.erase(at);
}

bool Presenter::isOpen(const PresentTarget* window) const
{
    std::lock_guard lock(mutex_);
    return window && find(window);
}

std::vector<PresentTarget*> Presenter::windows() const
{
    std::lock_guard lock(mutex_);
    std::vector<PresentTarget*> targets;
    targets.reserve(windows_.size());
    for (const Window& window : windows_)
        targets.push_back(window.target);
    return targets;
}

Presenter::Window* Presenter::find(const PresentTarget* target)
{
    const auto at = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.target == target; });
    return at == windows_.end() ? nullptr : &*at;
}

const Presenter::Window* Presenter::find(const PresentTarget* target) const
{
    return const_cast<Presenter*>(this)->find(target);
}

void Presenter::forgetSource(const Window& window)
{
    // The buffer's last present leaves the screen with this picture: nothing can match it again.
    const auto at = presentedAs_.find(window.source);
    if (at != presentedAs_.end() && at->second == window.version)
        presentedAs_.erase(at);
}

HRESULT Presenter::present(PixelBuffer& backBuffer, HWND target)
{
    std::lock_guard lock(mutex_);
    Window* window = target ? find(target) : nullptr;
    if (!window)
        return D3DERR_INVALIDCALL;
    if (target->minimised())
        return D3D_OK;

    RECT changed = wholeOf(backBuffer);
    Frame* shown = window->shown.get();
    // Held by this presenter and the window only (a window keeps one reference to what it shows).
    if (shown && window->shown.use_count() <= 2 && shown->width == backBuffer.width() &&
        shown->height == backBuffer.height()) {
        const auto stamp = presentedAs_.find(backBuffer.id());
        const bool known = window->source == backBuffer.id() && stamp != presentedAs_.end() &&
                           stamp->second == window->version;
        changed = changeInPlace(backBuffer, *shown, known ? backBuffer.written() : wholeOf(backBuffer));
    } else {
        std::shared_ptr<Frame> next;
        if (window->spare && window->spare.use_count() == 1)
            next = std::move(window->spare);
        else
            next = std::make_shared<Frame>();
        fill(backBuffer, *next);
        window->spare = std::move(window->shown);
        window->shown = std::move(next);
    }

    if (window->source != backBuffer.id())
        forgetSource(*window);
    window->version = ++lastVersion_;
    window->source = backBuffer.id();
    presentedAs_[backBuffer.id()] = window->version;
    backBuffer.forgetWritten();
    target->show(window->shown, changed);
    return D3D_OK;
}

void Presenter::compose(PixelBuffer& desktop) const
{
    for (int y = 0; y < desktop.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(desktop.row(y));
        std::fill(row, row + desktop.width(), bitmap::opaqueAlpha);
    }
    std::lock_guard lock(mutex_);
    for (const Window& window : windows_) {
        if (window.shown)
            placeFrame(desktop, *window.shown, window.target->clientOrigin(), window.target->clientSize(),
                       window.target->backgroundColor());
    }
    desktop.markAllWritten();
}

}  // namespace vexil::d3d
