#pragma once

// Where the frames of a sheet lie: the window's equal tiles, the same with a margin before the
// first tile and spacing between tiles, or the rectangles a sheet's metadata names. With no
// margin, no spacing and no metadata the window draws exactly as the image list's item does.

#include <vexil/d3d/device.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vexil::kit {
class TImageListItem;
}

namespace vexil::viewer {

// One frame on the sheet.
struct SheetFrame {
    RECT source{};    // on the sheet, as stored (a rotated frame lies turned a quarter clockwise)
    int offsetX = 0;  // where the stored pixels go inside the frame's own size (a trimmed frame)
    int offsetY = 0;
    int width = 0;  // the frame's own size, untrimmed and unrotated
    int height = 0;
    bool rotated = false;
    int durationMs = 0;  // 0: the window's rate
};

// The source rectangle of tile `index` of tiles `tileWidth` x `tileHeight` that start `margin`
// pixels in from the left and top and lie `spacing` apart, numbered row by row; with margin and
// spacing 0 the image list item's pattern rectangle.
RECT gridTileRect(int imageWidth, int tileWidth, int tileHeight, int margin, int spacing, std::int32_t index);

// Columns and rows of whole tiles on a sheet of `imageWidth` x `imageHeight`.
int gridColumns(int imageWidth, int tileWidth, int margin, int spacing);

class FrameLayout {
public:
    int margin() const { return margin_; }
    int spacing() const { return spacing_; }
    void setGrid(int margin, int spacing);

    // Frames from metadata replace the grid; an empty list returns to it.
    void setFrames(std::vector<SheetFrame> frames) { frames_ = std::move(frames); }
    const std::vector<SheetFrame>& frames() const { return frames_; }
    bool fromMetadata() const { return !frames_.empty(); }

    // The frames played, in order (a tag's, or a range of the grid); empty: every frame in turn.
    void setSequence(std::vector<int> sequence) { sequence_ = std::move(sequence); }
    const std::vector<int>& sequence() const { return sequence_; }

    // The window's own drawing does (no margin, no spacing, no metadata, no sequence).
    bool plain() const { return margin_ == 0 && spacing_ == 0 && frames_.empty() && sequence_.empty(); }
    // Frame `index` of the item, with its tile size from the window's fields.
    SheetFrame frame(const kit::TImageListItem& item, std::int32_t index) const;
    // The same for a sheet `imageWidth` wide with tiles of `tileWidth` x `tileHeight`.
    SheetFrame frame(int imageWidth, int tileWidth, int tileHeight, std::int32_t index) const;

private:
    int margin_ = 0;
    int spacing_ = 0;
    std::vector<SheetFrame> frames_;
    std::vector<int> sequence_;
};

// How a frame is drawn besides its place: its opacity (the sprite's alpha modulation) and its
// mirroring about the centre of its own size.
struct FrameLook {
    int alpha = 255;
    bool flipHorizontal = false;
    bool flipVertical = false;
};

// Draws `frame` with the top-left corner of its own size at (x, y), each texel a zoom x zoom
// square (points sampled), a rotated frame turned back, a trimmed one at its offset.
void drawFrame(kit::TImageListItem& item, IDirect3DDevice8* device, std::int32_t x, std::int32_t y,
               const SheetFrame& frame, int zoom, const FrameLook& look = {});

}  // namespace vexil::viewer
