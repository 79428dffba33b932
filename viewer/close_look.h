#pragma once

// Looking closely at a frame: the neighbouring frames faintly under it (onion skin), the tile
// mirrored about its own centre, and a grid between its pixels once they are large enough.

#include "animation_frames.h"

#include <vexil/d3d/com_ptr.h>
#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/device.h>

#include <cstdint>

namespace vexil::kit {
class TImageListItem;
}

namespace vexil::viewer {

class FrameLayout;

struct CloseLook {
    bool onionSkin = false;
    bool onionNext = false;  // the next frame too, not only the previous one
    int onionPercent = 30;   // opacity of the neighbours, 10 to 50
    bool pixelGrid = false;
    bool flipHorizontal = false;
    bool flipVertical = false;

    bool operator==(const CloseLook&) const = default;
};

inline constexpr int onionPercents[] = {10, 20, 30, 40, 50};
// The grid shows from this zoom on; below it the lines would cover the pixels.
inline constexpr int pixelGridMinZoom = 4;
// The grid's lines (A8R8G8B8, blended over the frame): between pixels, and the tile's edges.
inline constexpr D3DCOLOR pixelGridLine = 0x60808080u;
inline constexpr D3DCOLOR pixelGridEdge = 0xE0808080u;

// The opacity as the sprite's alpha modulation.
int onionAlpha(int percent);

// Draws frame `frameIndex` of the item with its top-left corner at (x, y), each texel a zoom x zoom
// square, mirrored as `look` says, over its neighbours in the onion skin when that is on. The
// sprite samples points, so keyed texels stay whole squares. Zoom 1 without any of these draws
// exactly as TImageListItem::Draw. A `layout` other than the plain grid places the frames.
void drawCloseLook(kit::TImageListItem& item, IDirect3DDevice8* device, std::int32_t x, std::int32_t y,
                   std::int32_t frameIndex, std::int32_t frameCount, int zoom, const CloseLook& look,
                   const FrameLayout* layout = nullptr);

// The lines of the pixel grid over a tile of tileWidth x tileHeight texels drawn at (x, y): a
// 1-pixel line in the first screen column (row) of every texel, and one just after the last, the
// tile's edges stronger. Drawn with `sprite` from a white texel of its own.
class PixelGrid {
public:
    void draw(IDirect3DDevice8* device, ID3DXSprite* sprite, std::int32_t x, std::int32_t y, int tileWidth,
              int tileHeight, int zoom);
    // Lets go of the texel before the device goes.
    void release() { texel_.reset(); }

private:
    d3d::ComPtr<IDirect3DTexture8> texel_;
    IDirect3DDevice8* device_ = nullptr;  // the texel's device
};

// Mirrors every frame as the viewer shows it (the export honours the flips).
void flipFrames(AnimationFrames& frames, bool horizontal, bool vertical);

}  // namespace vexil::viewer
