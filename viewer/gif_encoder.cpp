#include "gif_encoder.h"

#include <gif_lib.h>
#include <libimagequant.h>

#include <array>
#include <memory>
#include <unordered_map>

namespace vexil::viewer {

namespace {

// Pixels with less than half coverage are transparent: a GIF pixel is either.
bool transparent(std::uint32_t argb)
{
    return (argb >> 24) < 128;
}

struct Palette {
    std::vector<GifColorType> colours;                    // index 0 is the transparent one
    std::vector<std::vector<GifByteType>> indexedFrames;  // one index per pixel
};

// Every opaque colour of every frame, or nothing when there are more than 255.
bool exactPalette(const AnimationFrames& animation, Palette& palette)
{
    std::unordered_map<std::uint32_t, GifByteType> index;
    palette.colours.assign(1, GifColorType{0, 0, 0});
    for (const auto& frame : animation.frames) {
        std::vector<GifByteType> indexed(frame.size(), 0);
        for (std::size_t i = 0; i < frame.size(); ++i) {
            if (transparent(frame[i]))
                continue;
            const std::uint32_t rgb = frame[i] & 0xFFFFFFu;
            auto [at, added] = index.try_emplace(rgb, GifByteType(palette.colours.size()));
            if (added) {
                if (palette.colours.size() == 256)
                    return false;
                palette.colours.push_back(
                    GifColorType{GifByteType(rgb >> 16), GifByteType(rgb >> 8), GifByteType(rgb)});
            }
            indexed[i] = at->second;
        }
        palette.indexedFrames.push_back(std::move(indexed));
    }
    return true;
}

// The quantiser's objects, freed by its own calls.
struct LiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_histogram* p) const { liq_histogram_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};
template <class T>
using LiqPtr = std::unique_ptr<T, LiqDeleter>;

// RGBA bytes of a frame for the quantiser, transparent pixels fully so.
std::vector<liq_color> rgbaOf(const std::vector<std::uint32_t>& frame)
{
    std::vector<liq_color> rgba(frame.size());
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const std::uint32_t p = frame[i];
        rgba[i] = transparent(p) ? liq_color{0, 0, 0, 0}
                                 : liq_color{std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p), 255};
    }
    return rgba;
}

// One palette of at most 255 colours from the histogram of all frames, then each frame mapped
// to it without dithering (pixel art keeps its flat areas).
std::string quantisedPalette(const AnimationFrames& animation, Palette& palette)
{
    const LiqPtr<liq_attr> attr(liq_attr_create());
    LiqPtr<liq_histogram> histogram;
    // The fastest setting: a sprite sheet's colours are few and flat, and the export stays quick.
    if (!attr || liq_set_max_colors(attr.get(), 255) != LIQ_OK || liq_set_speed(attr.get(), 10) != LIQ_OK)
        return "The colour quantiser could not start";
    histogram.reset(liq_histogram_create(attr.get()));
    std::vector<std::vector<liq_color>> rgbaFrames;
    for (const auto& frame : animation.frames) {
        rgbaFrames.push_back(rgbaOf(frame));
        liq_image* image =
            liq_image_create_rgba(attr.get(), rgbaFrames.back().data(), animation.width, animation.height, 0);
        if (!image)
            return "The colour quantiser refused a frame";
        const liq_error added = liq_histogram_add_image(histogram.get(), attr.get(), image);
        liq_image_destroy(image);
        if (added != LIQ_OK)
            return "The colour quantiser refused a frame";
    }
    liq_result* raw = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &raw) != LIQ_OK || !raw)
        return "The colours could not be reduced to 256";
    const LiqPtr<liq_result> result(raw);
    liq_set_dithering_level(result.get(), 0.0f);
    const liq_palette* liqPalette = liq_get_palette(result.get());
    // The quantiser's entries move up by one: index 0 stays the transparent one.
    palette.colours.assign(1, GifColorType{0, 0, 0});
    for (unsigned i = 0; i < liqPalette->count; ++i)
        palette.colours.push_back(
            GifColorType{liqPalette->entries[i].r, liqPalette->entries[i].g, liqPalette->entries[i].b});
    for (auto& rgba : rgbaFrames) {
        liq_image* image = liq_image_create_rgba(attr.get(), rgba.data(), animation.width, animation.height, 0);
        std::vector<GifByteType> indexed(rgba.size());
        const liq_error written = image ? liq_write_remapped_image(result.get(), image, indexed.data(), indexed.size())
                                        : LIQ_OUT_OF_MEMORY;
        if (image)
            liq_image_destroy(image);
        if (written != LIQ_OK)
            return "A frame could not be mapped to the palette";
        for (std::size_t i = 0; i < indexed.size(); ++i)
            indexed[i] = rgba[i].a == 0 ? GifByteType(0) : GifByteType(indexed[i] + 1);
        palette.indexedFrames.push_back(std::move(indexed));
    }
    return {};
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
    Palette palette;
    if (!exactPalette(animation, palette)) {
        palette = {};
        out.error = quantisedPalette(animation, palette);
        if (!out.error.empty())
            return out;
    }
    // GIF colour tables have a power of two entries, at least two.
    int bits = 1;
    while ((1 << bits) < int(palette.colours.size()))
        ++bits;
    palette.colours.resize(std::size_t(1) << bits, GifColorType{0, 0, 0});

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
    ColorMapObject* map = GifMakeMapObject(1 << bits, palette.colours.data());
    const int screen = EGifPutScreenDesc(gif, animation.width, animation.height, bits, 0, map);
    GifFreeMapObject(map);
    if (screen == GIF_ERROR)
        return fail("The GIF's screen could not be written");
    // Loop forever.
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof netscape, netscape) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
        return fail("The GIF's loop could not be written");

    const int total = int(animation.frames.size());
    for (int index = 0; index < total; ++index) {
        GraphicsControlBlock control{};
        // Each frame replaces the whole picture: its transparent pixels show what lies behind
        // the GIF, not the frame before.
        control.DisposalMode = DISPOSE_BACKGROUND;
        control.UserInputFlag = false;
        control.DelayTime = frameDelay(index, animation.rate, 100);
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
        if (progress && !progress(index + 1, total)) {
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
