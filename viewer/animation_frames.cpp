/*
 * Copies the tiles of a sheet into separate magnified frames and works out when each is shown. The
 * frames and their durations travel together in AnimationFrames; frameEnds turns them into end
 * times, from which roundedDelays or gifTiming derive whole-unit delays. Both round the end times
 * and take differences, rather than rounding each duration, so errors don't add up. Bad sizes or
 * counts give an empty result instead of an error.
 */
#include "animation_frames.h"

#include "frame_layout.h"

#include <vexil/kit/VexilImageList.h>

#include <algorithm>
#include <cmath>

namespace vexil::viewer {

namespace {

// A bound on the pixels of all frames together (a gigabyte of them), well beyond any sheet an
// artist exports.
constexpr std::int64_t maxPixels = std::int64_t(1) << 28;

}  // namespace

AnimationFrames collectFrames(kit::TImageListItem& item, const FrameLayout& layout, int frameCount, int zoom, int rate)
{
    IDirect3DTexture8* texture = item.Texture();
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc)))
        return {};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return {};
    // The picture's part of the texture: a texture may be larger than its picture.
    const SheetView sheet{static_cast<const std::uint32_t*>(locked.pBits),
                          std::min<int>(int(desc.Width), item.ImageWidth()),
                          std::min<int>(int(desc.Height), item.ImageHeight()), locked.Pitch / 4};
    // The pixels are copied into the result, which therefore outlives the lock; the texture must
    // stay locked until this returns.
    AnimationFrames result = collectFrames(sheet, layout, item.TileWidth(), item.TileHeight(), frameCount, zoom, rate);
    texture->UnlockRect(0);
    return result;
}

AnimationFrames collectFrames(const SheetView& sheet, const FrameLayout& layout, int tileWidth, int tileHeight,
                              int frameCount, int zoom, int rate)
{
    AnimationFrames result;
    // The cap of 65536 frames also keeps the pixel product below within 64 bits: at most 65535 x
    // 65535 x 65536.
    if (!sheet.pixels || tileWidth < 1 || tileHeight < 1 || frameCount < 1 || zoom < 1 || frameCount > (1 << 16))
        return result;
    std::vector<SheetFrame> sources;
    sources.reserve(std::size_t(frameCount));
    // Every frame on a canvas of the largest frame's size.
    int canvasW = 0, canvasH = 0;
    for (int index = 0; index < frameCount; ++index) {
        sources.push_back(layout.frame(sheet.width, tileWidth, tileHeight, index));
        canvasW = std::max(canvasW, sources.back().width);
        canvasH = std::max(canvasH, sources.back().height);
        if (sources.back().durationMs > 0)
            result.durationsMs.push_back(sources.back().durationMs);
    }
    // A frame without a positive duration adds none above, which would shift the later ones onto
    // the wrong frames. So durations are kept only if every frame has one; otherwise the rate
    // times them all.
    if (result.durationsMs.size() != sources.size())
        result.durationsMs.clear();
    if (canvasW < 1 || canvasH < 1)
        return {};
    const std::int64_t width = std::int64_t(canvasW) * zoom, height = std::int64_t(canvasH) * zoom;
    // Each side must fit in 16 bits, and all frames together in 2^28 pixels, which at 4 bytes each
    // is 1 GiB.
    if (width > 65535 || height > 65535 || width * height * frameCount > maxPixels)
        return {};
    result.width = int(width);
    result.height = int(height);
    result.rate = std::max(1, rate);
    result.frames.reserve(std::size_t(frameCount));
    // Reads one pixel of the sheet, or transparent black outside it, so a frame reaching past the
    // sheet's edge can't read beyond the buffer.
    const auto texel = [&](std::int64_t tx, std::int64_t ty) -> std::uint32_t {
        if (tx < 0 || ty < 0 || tx >= sheet.width || ty >= sheet.height)
            return 0u;
        return sheet.pixels[ty * sheet.stride + tx];
    };
    for (const SheetFrame& source : sources) {
        std::vector<std::uint32_t> frame(std::size_t(width * height), 0u);
        const std::int64_t storedW = std::int64_t(source.source.right) - source.source.left;
        const std::int64_t storedH = std::int64_t(source.source.bottom) - source.source.top;
        // The stored pixels' place inside the frame: turned back when rotated.
        const std::int64_t drawnW = source.rotated ? storedH : storedW;
        const std::int64_t drawnH = source.rotated ? storedW : storedH;
        for (std::int64_t y = 0; y < height; ++y) {
            // Integer division makes each texel a square: at zoom 3, rows 0 to 2 all give texel
            // row 0. Subtracting the offset goes from the canvas to the stored part; rows outside
            // that part stay transparent.
            const std::int64_t v = y / zoom - source.offsetY;
            if (v < 0 || v >= drawnH)
                continue;
            std::uint32_t* out = frame.data() + y * width;
            for (std::int64_t x = 0; x < width; ++x) {
                const std::int64_t u = x / zoom - source.offsetX;
                if (u < 0 || u >= drawnW)
                    continue;
                // A rotated frame is stored turned a quarter clockwise. Stored 3 wide and 5 high,
                // it is drawn 5 wide and 3 high: its top-left pixel (u 0, v 0) comes from stored
                // column 2, row 0, and going right in the frame goes down in the sheet.
                out[x] = source.rotated ? texel(source.source.left + storedW - 1 - v, source.source.top + u)
                                        : texel(source.source.left + u, source.source.top + v);
            }
        }
        result.frames.push_back(std::move(frame));
    }
    return result;
}

void playBackAndForth(AnimationFrames& animation)
{
    const std::size_t n = animation.frames.size();
    // Taken before frames are added, since the loop changes both sizes.
    const bool timed = animation.durationsMs.size() == n;
    // The first and last frames aren't repeated, as looping would show them twice in a row. Four
    // frames append 2 and 1, giving 0, 1, 2, 3, 2, 1; with two or fewer nothing is added.
    for (std::size_t i = n >= 2 ? n - 2 : 0; i >= 1 && i < n; --i) {
        animation.frames.push_back(animation.frames[i]);
        if (timed)
            animation.durationsMs.push_back(animation.durationsMs[i]);
    }
}

std::vector<double> frameEnds(const AnimationFrames& animation)
{
    std::vector<double> ends;
    ends.reserve(animation.frames.size());
    double end = 0.0;
    for (std::size_t i = 0; i < animation.frames.size(); ++i) {
        // Durations add up, each at least 1 ms so that the ends keep rising. With a rate, the end
        // comes straight from the index: at 30 a second 33.3, 66.7, 100.
        if (i < animation.durationsMs.size())
            end += std::max(1, animation.durationsMs[i]);
        else
            end = double(i + 1) * 1000.0 / std::max(1, animation.rate);
        ends.push_back(end);
    }
    return ends;
}

std::vector<int> roundedDelays(const std::vector<double>& endsMs, int unitsPerSecond)
{
    std::vector<int> delays;
    delays.reserve(endsMs.size());
    std::int64_t before = 0;
    for (const double end : endsMs) {
        // At 100 units a second, ends of 33.3, 66.7 and 100 ms round to 3, 7 and 10, so the delays
        // are 3, 4 and 3 and still total 10.
        const std::int64_t at = std::llround(end * unitsPerSecond / 1000.0);
        delays.push_back(int(at - before));
        before = at;
    }
    return delays;
}

GifTiming gifTiming(const std::vector<double>& endsMs)
{
    GifTiming timing;
    if (endsMs.empty())
        return timing;
    // Each frame's start, in whole centiseconds as its true time rounds; a frame is kept when it
    // starts 2 or more after the last kept one, so the kept starts (and ends) stay rounded times.
    const auto startOf = [&](std::size_t i) { return i == 0 ? 0 : std::llround(endsMs[i - 1] / 10.0); };
    std::vector<std::int64_t> starts{0};
    timing.frames.push_back(0);
    for (std::size_t i = 1; i < endsMs.size(); ++i) {
        // At 60 frames a second the starts round to 0, 2, 3, 5, 7, 8. Frames 2 and 5 come only 1
        // after the last kept one and are dropped; with the end at 10, the delays are 2, 3, 2, 3.
        if (startOf(i) - starts.back() >= 2) {
            timing.frames.push_back(int(i));
            starts.push_back(startOf(i));
        }
    }
    const std::int64_t end = std::llround(endsMs.back() / 10.0);
    // A last frame too short to show goes to the one before.
    if (end - starts.back() < 2 && starts.size() > 1) {
        // Three frames of 10 ms keep starts 0 and 2 with the end at 3; the second would get 1, so
        // it goes and the first stays for 3.
        timing.frames.pop_back();
        starts.pop_back();
    }
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::int64_t next = k + 1 < starts.size() ? starts[k + 1] : end;
        // Kept starts are already 2 or more apart, so the minimum matters only for a single kept
        // frame whose animation ends sooner.
        timing.delays.push_back(int(std::max<std::int64_t>(2, next - starts[k])));
    }
    return timing;
}

}  // namespace vexil::viewer
