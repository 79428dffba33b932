/*
 * Draws a frame enlarged, optionally mirrored and over its faint neighbours, lays a pixel grid on
 * top, and mirrors exported frames to match. drawCloseLook decides which frames are drawn and in
 * what order; drawTile picks the way each is drawn, by layout, opacity and flips. The grid is a
 * separate step that must follow the frame, or the frame would cover it. Texture filters changed
 * here are put back, since the device is shared with other drawing.
 */
#include "close_look.h"

#include "frame_layout.h"
#include "zoom.h"

#include <vexil/kit/VexilImageList.h>

#include <algorithm>
#include <cmath>

namespace vexil::viewer {

namespace {

// Draws one tile through the sprite's transform: scaled by the zoom, mirrored by a negative scale
// moved back onto the tile's own place, modulated by `alpha`; points are sampled.
void drawTile(kit::TImageListItem& item, IDirect3DDevice8* device, std::int32_t x, std::int32_t y, std::int32_t pattern,
              int zoom, const CloseLook& look, int alpha, const FrameLayout* layout)
{
    // Frames outside the plain grid may have their own size, offset and rotation, which the tile
    // arithmetic below doesn't know, so drawFrame handles them, flips and opacity included.
    if (layout && !layout->plain()) {
        drawFrame(item, device, x, y, layout->frame(item, pattern), zoom,
                  FrameLook{alpha, look.flipHorizontal, look.flipVertical});
        return;
    }
    if (alpha == 255 && !look.flipHorizontal && !look.flipVertical) {
        drawZoomed(item, device, x, y, pattern, zoom);
        return;
    }
    DWORD magnify = D3DTEXF_LINEAR;
    device->GetTextureStageState(0, D3DTSS_MAGFILTER, &magnify);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    const float scale = float(zoom);
    const std::int32_t width = item.TileWidth() * zoom, height = item.TileHeight() * zoom;
    // A negative scale draws leftwards or upwards from the given point, so the point moves to the
    // opposite edge. A 16-texel tile at x 10 and zoom 3 is drawn from 58 back to 10, the place it
    // has unflipped.
    item.DrawEx(look.flipHorizontal ? x + width : x, look.flipVertical ? y + height : y, 0.0f, 0.0f, 0.0f,
                look.flipHorizontal ? -scale : scale, look.flipVertical ? -scale : scale, 255, 255, 255, alpha, false,
                pattern);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, magnify);
}

}  // namespace

int onionAlpha(int percent)
{
    // Percentages outside 0 to 100 are clamped, and halves round up: 30 percent is 76.5 and gives
    // 77.
    return int(std::lround(std::clamp(percent, 0, 100) * 255.0 / 100.0));
}

void drawCloseLook(kit::TImageListItem& item, IDirect3DDevice8* device, std::int32_t x, std::int32_t y,
                   std::int32_t frameIndex, std::int32_t frameCount, int zoom, const CloseLook& look,
                   const FrameLayout* layout)
{
    // Without a device there are no filter states to set, so the frame is drawn plainly, with no
    // zoom, flips or onion skin.
    if (!device) {
        item.Draw(x, y, frameIndex);
        return;
    }
    // Neighbours go first so that the current frame covers them at full opacity. They don't wrap
    // around: frame 0 has no previous one and the last has no next.
    if (look.onionSkin) {
        const int alpha = onionAlpha(look.onionPercent);
        if (frameIndex > 0)
            drawTile(item, device, x, y, frameIndex - 1, zoom, look, alpha, layout);
        if (look.onionNext && frameIndex + 1 < frameCount)
            drawTile(item, device, x, y, frameIndex + 1, zoom, look, alpha, layout);
    }
    drawTile(item, device, x, y, frameIndex, zoom, look, 255, layout);
}

void PixelGrid::draw(IDirect3DDevice8* device, ID3DXSprite* sprite, std::int32_t x, std::int32_t y, int tileWidth,
                     int tileHeight, int zoom)
{
    if (!device || !sprite || zoom < pixelGridMinZoom || tileWidth < 1 || tileHeight < 1)
        return;
    // The texel belongs to the device that made it, so another device needs a new one. device_ is
    // set only after the texel is filled; a failure on the way leaves texel_ empty, and the next
    // call tries again.
    if (!texel_ || device_ != device) {
        texel_.reset();
        device_ = nullptr;
        if (FAILED(device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texel_.put())) || !texel_)
            return;
        D3DLOCKED_RECT locked{};
        if (FAILED(texel_->LockRect(0, &locked, nullptr, 0))) {
            texel_.reset();
            return;
        }
        *static_cast<std::uint32_t*>(locked.pBits) = 0xFFFFFFFFu;
        texel_->UnlockRect(0);
        device_ = device;
    }
    DWORD magnify = D3DTEXF_LINEAR, minify = D3DTEXF_LINEAR;
    device->GetTextureStageState(0, D3DTSS_MAGFILTER, &magnify);
    device->GetTextureStageState(0, D3DTSS_MINFILTER, &minify);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    const float width = float(tileWidth) * float(zoom), height = float(tileHeight) * float(zoom);
    // One column of texels: a line from the tile's top to one pixel past its bottom, so the lines
    // meet at the corners.
    const D3DXVECTOR2 column(1.0f, height + 1.0f), row(width + 1.0f, 1.0f);
    // One line more than there are texels, the extra one closing the far edge. A tile 16 wide at x
    // 10 and zoom 8 gets 17 lines, from 10 to 138. The white texel takes on exactly the colour
    // passed to Draw.
    for (int k = 0; k <= tileWidth; ++k) {
        const D3DXVECTOR2 at(float(x) + float(k) * float(zoom), float(y));
        sprite->Draw(texel_.get(), nullptr, &column, nullptr, 0.0f, &at,
                     k == 0 || k == tileWidth ? pixelGridEdge : pixelGridLine);
    }
    for (int k = 0; k <= tileHeight; ++k) {
        const D3DXVECTOR2 at(float(x), float(y) + float(k) * float(zoom));
        sprite->Draw(texel_.get(), nullptr, &row, nullptr, 0.0f, &at,
                     k == 0 || k == tileHeight ? pixelGridEdge : pixelGridLine);
    }
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, magnify);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, minify);
}

void flipFrames(AnimationFrames& frames, bool horizontal, bool vertical)
{
    // A negative size becomes 0 before the conversion, which would otherwise turn it into a huge
    // unsigned number.
    const auto width = std::size_t(std::max(frames.width, 0));
    const auto height = std::size_t(std::max(frames.height, 0));
    for (std::vector<std::uint32_t>& frame : frames.frames) {
        // A frame with fewer pixels than its size calls for is left as it is, since the row
        // arithmetic would run past its end.
        if (frame.size() < width * height)
            continue;
        if (horizontal)
            for (std::size_t y = 0; y < height; ++y)
                std::reverse(frame.begin() + std::ptrdiff_t(y * width),
                             frame.begin() + std::ptrdiff_t((y + 1) * width));
        // Only the upper half is walked, as each step swaps two rows; going on would swap them
        // back. With 5 rows, 0 and 4 then 1 and 3 trade places and row 2 stays.
        if (vertical)
            for (std::size_t y = 0; y < height / 2; ++y)
                std::swap_ranges(frame.begin() + std::ptrdiff_t(y * width),
                                 frame.begin() + std::ptrdiff_t((y + 1) * width),
                                 frame.begin() + std::ptrdiff_t((height - 1 - y) * width));
    }
}

}  // namespace vexil::viewer
