/*
 * Turns a list of ARGB frames into one animated WebP held in memory. Each frame is imported into a
 * temporary picture and handed to a single encoder with its start time, then the encoder assembles
 * the file. Failure comes back as text in `error` and a stop by the callback as `cancelled`, both
 * with `bytes` left unfilled.
 */
#include "webp_encoder.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

namespace vexil::viewer {

EncodedAnimation encodeWebp(const AnimationFrames& animation, const ExportProgress& progress)
{
    EncodedAnimation out;
    if (animation.frames.empty() || animation.width < 1 || animation.height < 1 ||
        animation.width > WEBP_MAX_DIMENSION || animation.height > WEBP_MAX_DIMENSION) {
        out.error = "There are no frames to export";
        return out;
    }
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config)) {
        out.error = "The WebP encoder does not match its library";
        return out;
    }
    options.anim_params.loop_count = animation.playOnce ? 1 : 0;  // 0: forever
    config.lossless = 1;
    config.exact = 1;  // the colour under a transparent pixel is kept too
    std::unique_ptr<WebPAnimEncoder, decltype(&WebPAnimEncoderDelete)> encoder(
        WebPAnimEncoderNew(animation.width, animation.height, &options), WebPAnimEncoderDelete);
    if (!encoder) {
        out.error = "The WebP encoder could not start";
        return out;
    }
    const int total = int(animation.frames.size());
    // These become the milliseconds between timestamps: delays of 33, 33 and 34 start frames at 0,
    // 33 and 66 and end the animation at 100.
    const std::vector<int> delays = roundedDelays(frameEnds(animation), 1000);
    int timestamp = 0;
    for (int index = 0; index < total; ++index) {
        WebPPicture picture;
        if (!WebPPictureInit(&picture)) {
            out.error = "The WebP encoder does not match its library";
            return out;
        }
        // Must be set before the import, which would otherwise convert to YUV and lose colour.
        picture.use_argb = 1;
        picture.width = animation.width;
        picture.height = animation.height;
        // A8R8G8B8 words are B, G, R, A bytes in memory.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(animation.frames[std::size_t(index)].data());
        const bool imported = WebPPictureImportBGRA(&picture, bytes, animation.width * 4) != 0;
        const bool added = imported && WebPAnimEncoderAdd(encoder.get(), &picture, timestamp, &config) != 0;
        // Freed before the check so that failure releases it too; the encoder no longer needs it.
        WebPPictureFree(&picture);
        if (!added) {
            // A failed import never reaches the encoder, so its error text is empty and the
            // fallback is used.
            const char* reason = WebPAnimEncoderGetError(encoder.get());
            out.error = std::string("A frame could not be encoded: ") + (reason && *reason ? reason : "out of memory");
            return out;
        }
        timestamp += delays[std::size_t(index)];
        if (progress && !progress(index + 1, total)) {
            out.cancelled = true;
            return out;
        }
    }
    WebPData data;
    WebPDataInit(&data);
    // The null frame marks the end time, which gives the last frame its own delay.
    if (!WebPAnimEncoderAdd(encoder.get(), nullptr, timestamp, nullptr) ||
        !WebPAnimEncoderAssemble(encoder.get(), &data)) {
        const char* reason = WebPAnimEncoderGetError(encoder.get());
        out.error = std::string("The WebP could not be assembled: ") + (reason ? reason : "");
        WebPDataClear(&data);
        return out;
    }
    out.bytes.assign(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    return out;
}

}  // namespace vexil::viewer
