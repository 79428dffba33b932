#include <vexil/d3d/present_target.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace vexil::d3d {

namespace {

// The desktop: every window that exists, bottom to top. Windows are created and destroyed on
// the main thread, but a lock costs nothing here and keeps a stray thread from corrupting it.
struct Desktop {
    std::mutex mutex;
    std::vector<PresentTarget*> windows;
};

Desktop& desktop()
{
    static Desktop instance;
    return instance;
}

std::uint64_t nextVersion()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace

PresentTarget::PresentTarget()
{
    Desktop& d = desktop();
    std::lock_guard lock(d.mutex);
    d.windows.push_back(this);
}

PresentTarget::~PresentTarget()
{
    Desktop& d = desktop();
    std::lock_guard lock(d.mutex);
    std::erase(d.windows, this);
}

void PresentTarget::present(std::shared_ptr<const Frame> frame)
{
    if (filled_)
        previous_ = std::move(filled_);
    shown_ = std::move(frame);
    version_ = nextVersion();
    showFrame(shown_.get());
}

std::shared_ptr<Frame> PresentTarget::frameToFill(int width, int height)
{
    std::shared_ptr<Frame> frame;
    if (previous_ && previous_.use_count() == 1)
        frame = std::move(previous_);
    else
        frame = std::make_shared<Frame>();
    frame->width = width;
    frame->height = height;
    frame->pixels.resize(std::size_t(width) * std::size_t(height));
    return frame;
}

void PresentTarget::presentFilled(std::shared_ptr<Frame> frame)
{
    present(frame);
    filled_ = std::move(frame);
}

Frame* PresentTarget::frameToChange(int width, int height)
{
    // filled_ is set only while it is the frame on show. Held by shown_ and filled_ only: no
    // screenshot or caller has it.
    if (!filled_ || filled_.use_count() != 2)
        return nullptr;
    if (filled_->width != width || filled_->height != height)
        return nullptr;
    return filled_.get();
}

void PresentTarget::presentChanged(const RECT& area)
{
    version_ = nextVersion();
    showChange(area);
}

std::vector<PresentTarget*> PresentTarget::liveTargets()
{
    Desktop& d = desktop();
    std::lock_guard lock(d.mutex);
    return d.windows;
}

bool PresentTarget::isLive(const PresentTarget* target)
{
    if (!target)
        return false;
    Desktop& d = desktop();
    std::lock_guard lock(d.mutex);
    return std::find(d.windows.begin(), d.windows.end(), target) != d.windows.end();
}

void HeadlessPresentTarget::showFrame(const Frame* frame)
{
    lastChange_ = frame ? RECT{0, 0, frame->width, frame->height} : RECT{};
    ++presents_;
}

void HeadlessPresentTarget::showChange(const RECT& area)
{
    lastChange_ = area;
    ++presents_;
}

}  // namespace vexil::d3d

BOOL GetClientRect(HWND hWnd, RECT* lpRect)
{
    if (!lpRect || !vexil::d3d::PresentTarget::isLive(hWnd))
        return FALSE;
    const vexil::d3d::ClientSize size = hWnd->clientSize();
    *lpRect = {0, 0, size.width, size.height};
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* lpPoint)
{
    if (!lpPoint || !vexil::d3d::PresentTarget::isLive(hWnd))
        return FALSE;
    const POINT origin = hWnd->clientOrigin();
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}
