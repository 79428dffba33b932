/*
 * Reads animated GIF and WebP files back into plain 32-bit pixel frames, so tests can compare an
 * export with what they expect. The GIF path slurps the file with giflib and maps palette indexes
 * to colours; the WebP path lets libwebp compose the canvas and copies it out. Both give
 * 0xAARRGGBB words with transparent pixels as 0, but their delays differ in unit and meaning. A
 * file that cannot be opened adds a test failure and gives an empty list, leaving the size
 * arguments untouched.
 */
#pragma once

// Exported animations decoded back frame by frame with giflib and libwebp.

#include <gif_lib.h>
#include <webp/demux.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace viewertest {

struct DecodedFrame {
    std::vector<std::uint32_t> argb;  // transparent pixels 0
    // Two frames of 50 ms read as 5, 5 from a GIF but as 50, 100 from a WebP, whose times add up.
    int delay = 0;                    // GIF: centiseconds; WebP: the timestamp at its end, ms
};

inline std::vector<DecodedFrame> decodeGif(const std::string& path, int& width, int& height, int& colorMaps)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    std::vector<DecodedFrame> frames;
    if (!gif || DGifSlurp(gif) == GIF_ERROR) {
        ADD_FAILURE() << "giflib cannot read " << path;
        return frames;
    }
    width = gif->SWidth;
    height = gif->SHeight;
    // Counts the global palette, if there is one, plus one for each frame that brings its own.
    colorMaps = gif->SColorMap ? 1 : 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // Frames are taken as stored, not composed over earlier ones, so each must cover the whole
        // screen; the pixel loop below reads width * height indexes.
        EXPECT_EQ(image.ImageDesc.Width, width);
        EXPECT_EQ(image.ImageDesc.Height, height);
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        colorMaps += image.ImageDesc.ColorMap ? 1 : 0;
        GraphicsControlBlock control{};
        // Without a control block giflib sets a delay of 0 and a transparent index of -1, which no
        // palette index equals.
        DGifSavedExtensionToGCB(gif, i, &control);
        DecodedFrame frame;
        frame.delay = control.DelayTime;
        for (int p = 0; p < width * height; ++p) {
            const int index = image.RasterBits[p];
            const GifColorType c = map->Colors[index];
            frame.argb.push_back(index == control.TransparentColor
                                     ? 0u
                                     : 0xFF000000u | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue);
        }
        frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &error);
    return frames;
}

inline std::vector<DecodedFrame> decodeWebp(const std::string& path, int& width, int& height)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    WebPData webp{reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // The bytes lie in memory as B, G, R, A, which a little-endian machine reads as one 0xAARRGGBB
    // word.
    options.color_mode = MODE_BGRA;  // A8R8G8B8 words
    std::vector<DecodedFrame> frames;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&webp, &options);
    if (!decoder) {
        ADD_FAILURE() << "libwebp cannot read " << path;
        return frames;
    }
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    width = int(info.canvas_width);
    height = int(info.canvas_height);
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        WebPAnimDecoderGetNext(decoder, &pixels, &timestamp);
        DecodedFrame frame;
        frame.delay = timestamp;
        frame.argb.resize(std::size_t(width * height));
        // The decoder owns this buffer and reuses it for the next frame, hence the copy.
        std::memcpy(frame.argb.data(), pixels, frame.argb.size() * 4);
        for (std::uint32_t& p : frame.argb)
            if ((p >> 24) == 0)
                p = 0;
        frames.push_back(std::move(frame));
    }
    WebPAnimDecoderDelete(decoder);
    return frames;
}

// Whether the GIF loops (it has the loop block) at all.
inline bool gifLoops(const std::string& path)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif || DGifSlurp(gif) == GIF_ERROR)
        return false;
    bool loops = false;
    // giflib keeps blocks that follow the last image here, and those that precede an image with
    // that image, so both places are searched.
    for (int i = 0; i < gif->ExtensionBlockCount; ++i)
        loops = loops || gif->ExtensionBlocks[i].Function == APPLICATION_EXT_FUNC_CODE;
    for (int f = 0; f < gif->ImageCount; ++f)
        for (int i = 0; i < gif->SavedImages[f].ExtensionBlockCount; ++i)
            loops = loops || gif->SavedImages[f].ExtensionBlocks[i].Function == APPLICATION_EXT_FUNC_CODE;
    DGifCloseFile(gif, &error);
    return loops;
}

}  // namespace viewertest
