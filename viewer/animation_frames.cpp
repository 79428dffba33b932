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
    AnimationFrames result;
    IDirect3DTexture8* texture = item.Texture();
    if (!texture || frameCount < 1 || zoom < 1)
        return result;
    std::vector<SheetFrame> sources;
    sources.reserve(std::size_t(std::min(frameCount, 1 << 16)));
    // Every frame on a canvas of the largest frame's size.
    int canvasW = 0, canvasH = 0;
    for (int index = 0; index < frameCount && index < (1 << 16); ++index) {
        sources.push_back(layout.frame(item, index));
        canvasW = std::max(canvasW, sources.back().width);
        canvasH = std::max(canvasH, sources.back().height);
    }
    if (canvasW < 1 || canvasH < 1 || int(sources.size()) < frameCount)
        return result;
    const std::int64_t width = std::int64_t(canvasW) * zoom, height = std::int64_t(canvasH) * zoom;
    if (width > 65535 || height > 65535 || width * height * frameCount > maxPixels)
        return result;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->GetLevelDesc(0, &desc)) || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return result;
    // The picture's part of the texture: a texture may be larger than its picture.
    const int texW = std::min<int>(int(desc.Width), item.ImageWidth());
    const int texH = std::min<int>(int(desc.Height), item.ImageHeight());
    result.width = int(width);
    result.height = int(height);
    result.rate = std::max(1, rate);
    result.frames.reserve(std::size_t(frameCount));
    const auto texel = [&](std::int64_t tx, std::int64_t ty) -> std::uint32_t {
        if (tx < 0 || ty < 0 || tx >= texW || ty >= texH)
            return 0u;
        return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(locked.pBits) +
                                                      ty * std::int64_t(locked.Pitch))[tx];
    };
    for (const SheetFrame& source : sources) {
        std::vector<std::uint32_t> frame(std::size_t(width * height), 0u);
        const std::int64_t storedW = std::int64_t(source.source.right) - source.source.left;
        const std::int64_t storedH = std::int64_t(source.source.bottom) - source.source.top;
        // The stored pixels' place inside the frame: turned back when rotated.
        const std::int64_t drawnW = source.rotated ? storedH : storedW;
        const std::int64_t drawnH = source.rotated ? storedW : storedH;
        for (std::int64_t y = 0; y < height; ++y) {
            const std::int64_t v = y / zoom - source.offsetY;
            if (v < 0 || v >= drawnH)
                continue;
            std::uint32_t* out = frame.data() + y * width;
            for (std::int64_t x = 0; x < width; ++x) {
                const std::int64_t u = x / zoom - source.offsetX;
                if (u < 0 || u >= drawnW)
                    continue;
                out[x] = source.rotated ? texel(source.source.left + storedW - 1 - v, source.source.top + u)
                                        : texel(source.source.left + u, source.source.top + v);
            }
        }
        result.frames.push_back(std::move(frame));
    }
    texture->UnlockRect(0);
    return result;
}

std::vector<double> frameEnds(const AnimationFrames& animation)
{
    std::vector<double> ends;
    ends.reserve(animation.frames.size());
    double end = 0.0;
    for (std::size_t i = 0; i < animation.frames.size(); ++i) {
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
        if (startOf(i) - starts.back() >= 2) {
            timing.frames.push_back(int(i));
            starts.push_back(startOf(i));
        }
    }
    const std::int64_t end = std::llround(endsMs.back() / 10.0);
    // A last frame too short to show goes to the one before.
    if (end - starts.back() < 2 && starts.size() > 1) {
        timing.frames.pop_back();
        starts.pop_back();
    }
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::int64_t next = k + 1 < starts.size() ? starts[k + 1] : end;
        timing.delays.push_back(int(std::max<std::int64_t>(2, next - starts[k])));
    }
    return timing;
}

}  // namespace vexil::viewer
