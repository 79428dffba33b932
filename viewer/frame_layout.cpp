/*
 * Finds where a frame lies on its sheet and draws it. A frame number first passes through the
 * played sequence, if there is one, and then selects either a metadata frame or a computed grid
 * tile; both come out as a SheetFrame, so drawing need not know the source. Grid arithmetic runs
 * in 64 bits and is narrowed only when the rectangle is built.
 */
#include "frame_layout.h"

#include <vexil/kit/VexilImageList.h>

#include <algorithm>
#include <numbers>

namespace vexil::viewer {

namespace {

LONG to32(std::int64_t value)
{
    // Coordinates wrap to 32 bits for absurd frames rather than overflow, as the item's do.
    return static_cast<LONG>(static_cast<std::uint32_t>(value));
}

}  // namespace

int gridColumns(int imageWidth, int tileWidth, int margin, int spacing)
{
    if (tileWidth < 1)
        return 0;
    // The last tile needs no spacing after it, so one spacing is added to the width before
    // dividing. A width of 100 with margin 2, spacing 1 and tiles of 16 gives 99 / 17 = 5 columns.
    return int(
        std::max<std::int64_t>(0, (std::int64_t(imageWidth) - margin + spacing) / (std::int64_t(tileWidth) + spacing)));
}

RECT gridTileRect(int imageWidth, int tileWidth, int tileHeight, int margin, int spacing, std::int32_t index)
{
    const std::int64_t columns = gridColumns(imageWidth, tileWidth, margin, spacing);
    std::int64_t left = margin, top = margin;
    // Without a whole column there is nothing to divide by, and every index gets the first tile's
    // corner. With 5 columns, 16 x 16 tiles, margin 2 and spacing 1, index 7 is column 2 of row 1:
    // left 2 + 2 * 17 = 36, top 2 + 17 = 19.
    if (columns > 0) {
        left += (index % columns) * (std::int64_t(tileWidth) + spacing);
        top += (index / columns) * (std::int64_t(tileHeight) + spacing);
    }
    return RECT{to32(left), to32(top), to32(left + tileWidth), to32(top + tileHeight)};
}

void FrameLayout::setGrid(int margin, int spacing)
{
    // Negative values become 0, so tile width plus spacing stays a positive divisor in
    // gridColumns.
    margin_ = std::max(0, margin);
    spacing_ = std::max(0, spacing);
}

SheetFrame FrameLayout::frame(const kit::TImageListItem& item, std::int32_t index) const
{
    return frame(item.ImageWidth(), item.TileWidth(), item.TileHeight(), index);
}

SheetFrame FrameLayout::frame(int imageWidth, int tileWidth, int tileHeight, std::int32_t index) const
{
    // The index is a position in the sequence here and a frame number afterwards. Positions past
    // either end take the nearest entry: with 4, 5, 6, position 9 plays frame 6.
    if (!sequence_.empty())
        index = sequence_[std::size_t(std::clamp<std::int64_t>(index, 0, std::int64_t(sequence_.size()) - 1))];
    if (!frames_.empty()) {
        // Frames beyond the metadata's show its last.
        return frames_[std::size_t(std::clamp<std::int64_t>(index, 0, std::int64_t(frames_.size()) - 1))];
    }
    // Unlike the two lists above, the grid does not clamp the index; a tile below the sheet's last
    // row still gets a rectangle.
    SheetFrame frame;
    frame.source = gridTileRect(imageWidth, tileWidth, tileHeight, margin_, spacing_, index);
    frame.width = tileWidth;
    frame.height = tileHeight;
    return frame;
}

void drawFrame(kit::TImageListItem& item, IDirect3DDevice8* device, std::int32_t x, std::int32_t y,
               const SheetFrame& frame, int zoom, const FrameLook& look)
{
    ID3DXSprite* sprite = item.Sprite();
    IDirect3DTexture8* texture = item.Texture();
    if (!sprite || !texture || !device || frame.source.right <= frame.source.left ||
        frame.source.bottom <= frame.source.top)
        return;
    const float z = float(std::max(1, zoom));
    const float storedW = float(frame.source.right - frame.source.left);
    const float storedH = float(frame.source.bottom - frame.source.top);
    // The stored pixels' rectangle inside the frame's own size, mirrored with the frame.
    const float drawnW = frame.rotated ? storedH : storedW, drawnH = frame.rotated ? storedW : storedH;
    // Mirroring swaps the empty borders of a trimmed frame: with width 32, offset 5 and 20 drawn
    // pixels, the flipped offset is 32 - 5 - 20 = 7.
    const float offsetX = look.flipHorizontal ? float(frame.width) - float(frame.offsetX) - drawnW
                                              : float(frame.offsetX);
    const float offsetY = look.flipVertical ? float(frame.height) - float(frame.offsetY) - drawnH
                                            : float(frame.offsetY);
    const float left = float(x) + offsetX * z, top = float(y) + offsetY * z;
    // The sprite scales, then turns about (0, 0), then moves. A rotated frame lies turned a quarter
    // clockwise and is turned back a quarter the other way, which puts it above its corner; a
    // mirrored one is scaled by a negative factor, which puts it before its corner.
    D3DXVECTOR2 scaling, translation;
    float rotation = 0.0f;
    if (frame.rotated) {
        rotation = float(-std::numbers::pi / 2);
        // Scaling comes before the turn, when the stored x axis is still the one that ends up
        // vertical on screen, so the vertical flip negates x and the horizontal flip negates y.
        scaling = D3DXVECTOR2(look.flipVertical ? -z : z, look.flipHorizontal ? -z : z);
        translation = D3DXVECTOR2(left + (look.flipHorizontal ? drawnW * z : 0.0f),
                                  top + (look.flipVertical ? 0.0f : drawnH * z));
    } else {
        scaling = D3DXVECTOR2(look.flipHorizontal ? -z : z, look.flipVertical ? -z : z);
        translation = D3DXVECTOR2(left + (look.flipHorizontal ? drawnW * z : 0.0f),
                                  top + (look.flipVertical ? drawnH * z : 0.0f));
    }
    // The value set here is what gets restored if the query fails.
    DWORD filter = D3DTEXF_LINEAR;
    device->GetTextureStageState(0, D3DTSS_MAGFILTER, &filter);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const D3DXVECTOR2 center(0.0f, 0.0f);
    // Alpha fills the top byte and white leaves the texture's colours as they are: 128 gives
    // 0x80FFFFFF. The clamp keeps larger values from losing their high bits in the shift.
    const D3DCOLOR color = D3DCOLOR(std::clamp(look.alpha, 0, 255)) << 24 | 0x00FFFFFFu;
    sprite->Draw(texture, &frame.source, &scaling, &center, rotation, &translation, color);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
}

}  // namespace vexil::viewer
