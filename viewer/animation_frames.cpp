/*
 * Cuts a texture into magnified tiles and spreads their display times evenly. collectFrames()
 * checks the sizes, locks the top mip level for reading, copies tile after tile into buffers of
 * its own and unlocks again, so the result does not depend on the texture afterwards. frameDelay()
 * stands apart and needs only the frame's index and the rate.
 */
#include "animation_frames.h"

#include <vexil/kit/VexilImageList.h>

#include <algorithm>
#include <cmath>

namespace vexil::viewer {

namespace {

// A bound on the pixels of all frames together (a gigabyte of them), well beyond any sheet an
// artist exports.
constexpr std::int64_t maxPixels = std::int64_t(1) << 28;

}  // namespace

AnimationFrames collectFrames(kit::TImageListItem& item, int frameCount, int zoom, int rate)
{
    AnimationFrames result;
    IDirect3DTexture8* texture = item.Texture();
    const int tileW = item.TileWidth(), tileH = item.TileHeight();
    if (!texture || tileW < 1 || tileH < 1 || frameCount < 1 || zoom < 1)
        return result;
    const std::int64_t width = std::int64_t(tileW) * zoom, height = std::int64_t(tileH) * zoom;
    // The sides are tested first: with both at most 65535, the product with any int frame count
    // still fits in 64 bits.
    if (width > 65535 || height > 65535 || width * height * frameCount > maxPixels)
        return result;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    // If either call fails there is no lock to release, so a plain return will do. Past this point
    // a return has to go through UnlockRect().
    if (FAILED(texture->GetLevelDesc(0, &desc)) || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return result;
    // The picture's part of the texture: a texture may be larger than its picture.
    const int texW = std::min<int>(int(desc.Width), item.ImageWidth());
    const int texH = std::min<int>(int(desc.Height), item.ImageHeight());
    result.width = int(width);
    result.height = int(height);
    result.rate = std::max(1, rate);
    result.frames.reserve(std::size_t(frameCount));
    auto columns = std::vector<std::int64_t>(std::size_t(width));
    for (int index = 0; index < frameCount; ++index) {
        const RECT source = item.GetPatternRect(index, tileW, tileH);
        std::vector<std::uint32_t> frame(std::size_t(width * height), 0u);
        // Source columns are the same for every row of a tile, so they are worked out once. With
        // zoom 3 and source.left 16, x 0 to 2 read texel 16 and x 3 to 5 read texel 17.
        for (std::int64_t x = 0; x < width; ++x)
            columns[std::size_t(x)] = source.left + x / zoom;
        for (std::int64_t y = 0; y < height; ++y) {
            const std::int64_t ty = source.top + y / zoom;
            // The frame was filled with zeros, so rows and columns skipped for lying outside the
            // picture stay transparent.
            if (ty < 0 || ty >= texH)
                continue;
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) +
                                                                     ty * std::int64_t(locked.Pitch));
            std::uint32_t* out = frame.data() + y * width;
            for (std::int64_t x = 0; x < width; ++x) {
                const std::int64_t tx = columns[std::size_t(x)];
                if (tx >= 0 && tx < texW)
                    out[x] = row[tx];
            }
        }
        result.frames.push_back(std::move(frame));
    }
    texture->UnlockRect(0);
    return result;
}

int frameDelay(int index, int rate, int unitsPerSecond)
{
    // Each delay is the difference of two rounded start times, so rounding errors cancel out. At
    // rate 15 with 100 units per second the starts are 0, 7, 13, 20 and the delays 7, 6, 7. A rate
    // above unitsPerSecond can give a delay of 0.
    const auto at = [&](int i) { return std::llround(double(i) * unitsPerSecond / std::max(1, rate)); };
    return int(at(index + 1) - at(index));
}

}  // namespace vexil::viewer
