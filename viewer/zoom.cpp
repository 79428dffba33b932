#include "zoom.h"

#include <vexil/kit/VexilImageList.h>

namespace vexil::viewer {

bool Zoom::in()
{
    if (index_ + 1 >= steps.size())
        return false;
    ++index_;
    return true;
}

bool Zoom::out()
{
    if (index_ == 0)
        return false;
    --index_;
    return true;
}

void Zoom::set(int factor)
{
    index_ = 0;
    while (index_ + 1 < steps.size() && steps[index_ + 1] <= factor)
        ++index_;
}

void drawZoomed(kit::TImageListItem& item, IDirect3DDevice8* device, std::int32_t x, std::int32_t y,
                std::int32_t pattern, int zoom)
{
    if (zoom <= 1 || !device) {
        item.Draw(x, y, pattern);
        return;
    }
    // The sprite's Begin asked for filtering; this one draw samples points instead.
    DWORD filter = D3DTEXF_LINEAR;
    device->GetTextureStageState(0, D3DTSS_MAGFILTER, &filter);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    const auto scale = static_cast<float>(zoom);
    // Centre (0, 0): the scaled tile keeps its top-left corner at (x, y).
    item.DrawEx(x, y, 0.0f, 0.0f, 0.0f, scale, scale, 255, 255, 255, 255, false, pattern);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
}

}  // namespace vexil::viewer
