/*
 * Ties each target's lifetime to its entry in the presenter's desktop list, which also serves as
 * the handle check for the window calls below.
 */
#include <vexil/d3d/present_target.h>

#include "presenter.h"

namespace vexil::d3d {

PresentTarget::PresentTarget()
{
    Presenter::desktop().open(this);
}

PresentTarget::~PresentTarget()
{
    Presenter::desktop().close(this);
}

std::vector<PresentTarget*> PresentTarget::liveTargets()
{
    return Presenter::desktop().windows();
}

bool PresentTarget::isLive(const PresentTarget* target)
{
    return Presenter::desktop().isOpen(target);
}

}  // namespace vexil::d3d

BOOL GetClientRect(HWND hWnd, RECT* lpRect)
{
    // The lookup compares pointers only, so a null or closed handle fails before anything
    // dereferences it.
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
    // Offsets the caller's point in place: (5, 7) with origin (100, 50) becomes (105, 57).
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}
