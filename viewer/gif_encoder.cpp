#include "gif_encoder.h"

#include "color_quantizer.h"

#include <gif_lib.h>

namespace vexil::viewer {

namespace {

// Pixels with less than half coverage are transparent: a GIF pixel is either.
bool transparent(std::uint32_t argb)
{
    return (argb >> 24) < 128;
}

struct Palette {
    std::vector<GifColorType> colors;                     // index 0 is the transparent one
    std::vector<std::vector<GifByteType>> indexedFrames;  // one index per pixel
};

// One palette for all frames, so that a colour does not change from frame to frame: the opaque
// colours exactly when there are at most 255, else reduced to 255 once from all frames' pixels.
// Index 0 is the transparent one; no dithering, so pixel art keeps its flat areas.
Palette paletteOf(const AnimationFrames& animation)
{
    ColorQuantizer quantizer(255);
    for (const auto& frame : animation.frames)
        for (const std::uint32_t argb : frame)
            if (!transparent(argb))
                quantizer.add(argb);
    quantizer.build();
    Palette palette;
    palette.colors.assign(1, GifColorType{0, 0, 0});
    for (const std::uint32_t rgb : quantizer.palette())
        palette.colors.push_back(GifColorType{GifByteType(rgb >> 16), GifByteType(rgb >> 8), GifByteType(rgb)});
    for (const auto& frame : animation.frames) {
        std::vector<GifByteType> indexed(frame.size(), 0);
        for (std::size_t i = 0; i < frame.size(); ++i)
            if (!transparent(frame[i]))
                indexed[i] = GifByteType(quantizer.indexOf(frame[i]) + 1);
        palette.indexedFrames.push_back(std::move(indexed));
    }
    return palette;
}

int writeToString(GifFileType* gif, const GifByteType* bytes, int count)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), std::size_t(count));
    return count;
}

std::string gifError(const char* what, int code)
{
    const char* reason = GifErrorString(code);
    return std::string(what) + ": " + (reason ? reason : "unknown error");
}

}  // namespace

EncodedAnimation encodeGif(const AnimationFrames& animation, const ExportProgress& progress)
{
    EncodedAnimation out;
    if (animation.frames.empty() || animation.width < 1 || animation.height < 1 || animation.width > 65535 ||
        animation.height > 65535) {
        out.error = "There are no frames to export";
        return out;
    }
    Palette palette = paletteOf(animation);
    // GIF colour tables have a power of two entries, at least two.
    int bits = 1;
    while ((1 << bits) < int(palette.colors.size()))
        ++bits;
    palette.colors.resize(std::size_t(1) << bits, GifColorType{0, 0, 0});

    int error = 0;
    GifFileType* gif = EGifOpen(&out.bytes, writeToString, &error);
    if (!gif) {
        out.error = gifError("The GIF could not be started", error);
        return out;
    }
    const auto fail = [&](const char* what) {
        const int code = gif->Error;
        EGifCloseFile(gif, &error);
        out.bytes.clear();
        out.error = gifError(what, code);
        return out;
    };
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(1 << bits, palette.colors.data());
    const int screen = EGifPutScreenDesc(gif, animation.width, animation.height, bits, 0, map);
    GifFreeMapObject(map);
    if (screen == GIF_ERROR)
        return fail("The GIF's screen could not be written");
    // Loop forever.
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    // Played once: no loop block, which players take for a single pass.
    if (!animation.playOnce &&
        (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
         EGifPutExtensionBlock(gif, sizeof netscape, netscape) == GIF_ERROR ||
         EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR))
        return fail("The GIF's loop could not be written");

    const GifTiming timing = gifTiming(frameEnds(animation));
    out.droppedFrames = int(animation.frames.size() - timing.frames.size());
    const int total = int(timing.frames.size());
    for (int kept = 0; kept < total; ++kept) {
        const int index = timing.frames[std::size_t(kept)];
        GraphicsControlBlock control{};
        // Each frame replaces the whole picture: its transparent pixels show what lies behind
        // the GIF, not the frame before.
        control.DisposalMode = DISPOSE_BACKGROUND;
        control.UserInputFlag = false;
        control.DelayTime = timing.delays[std::size_t(kept)];
        control.TransparentColor = 0;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR ||
            EGifPutImageDesc(gif, 0, 0, animation.width, animation.height, false, nullptr) == GIF_ERROR)
            return fail("A frame could not be written");
        auto& pixels = palette.indexedFrames[std::size_t(index)];
        for (int y = 0; y < animation.height; ++y)
            if (EGifPutLine(gif, pixels.data() + std::size_t(y) * std::size_t(animation.width), animation.width) ==
                GIF_ERROR)
                return fail("A frame could not be written");
        if (progress && !progress(kept + 1, total)) {
            EGifCloseFile(gif, &error);
            out.bytes.clear();
            out.cancelled = true;
            return out;
        }
    }
    if (EGifCloseFile(gif, &error) == GIF_ERROR) {
        out.bytes.clear();
        out.error = gifError("The GIF could not be finished", error);
    }
    return out;
}

}  // namespace vexil::viewer
