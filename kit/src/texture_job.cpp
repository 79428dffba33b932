/*
 * Turns the bytes of a picture file into a texture and puts failures into the result as text.
 * runTextureJob fills in the picture, either from the job or from the file, then moves the result
 * into decode, which adds the texture or an error. The control is checked after the read, after
 * the decode and once more at the end, where a cancelled job's result is swapped for an empty one.
 */
#include <vexil/kit/texture_job.h>

#include <vexil/d3d/d3dx_result.h>

#include <exception>
#include <new>

namespace vexil::kit {

std::string notEnoughMemoryMessage(const std::string& fileName, int width, int height)
{
    return "Not enough memory to load " + fileName + " (" + std::to_string(width) + " \u00D7 " +
           std::to_string(height) + ")";
}

namespace {

// Needs result.picture loaded already, because its file bytes and its size are both used here.
// `file` is only a view, so the picture must stay unchanged until the create call returns.
TextureJobResult decode(const TextureJob& job, bitmap::DecodeControl& control, TextureJobResult result)
{
    const bitmap::TPicture& picture = result.picture;
    const std::span<const std::uint8_t> file = picture.FileImage();
    if (!job.device) {
        result.error = "Cannot load the picture \"" + job.fileName + "\": there is no Direct3D device";
        return result;
    }
    d3d::FileTextureResult made = job.direct3d->CreateTextureFromFileWatched(
        job.device.get(), file.data(), static_cast<UINT>(file.size()), job.colorKey, &control);
    // Tested before made.ok, so a decode that was cut short counts as cancelled and not as a
    // broken picture.
    if (control.cancelled()) {
        result.cancelled = true;
        return result;
    }
    if (!made.ok && made.error.code == E_OUTOFMEMORY) {
        result.error = notEnoughMemoryMessage(job.fileName, picture.Width(), picture.Height());
    } else if (!made.ok) {
        const std::string& reason = made.error.reason;
        result.error = "Cannot load the picture \"" + job.fileName +
                       "\": " + (reason.empty() ? std::string("it cannot be decoded") : reason);
    } else if (int(made.value.width) != picture.Width() || int(made.value.height) != picture.Height()) {
        // The headers said one size and the data gave another: the tiles would not match.
        result.error = "Cannot load the picture \"" + job.fileName + "\": its header gives " +
                       std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
                       " pixels, its data " + std::to_string(made.value.width) + " x " +
                       std::to_string(made.value.height);
    } else {
        // The one branch that sets the texture; the others leave it null and fill in the error.
        result.texture = std::move(made.value.texture);
    }
    return result;
}

}  // namespace

TextureJobResult runTextureJob(const TextureJob& job, bitmap::DecodeControl& control)
{
    TextureJobResult result;
    try {
        if (!job.picture.Empty()) {
            result.picture = job.picture;
        } else {
            result.picture.LoadFromFile(job.fileName, &control);
        }
        if (!control.cancelled()) {
            result = decode(job, control, std::move(result));
        }
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so this handler has to come first; after the
        // general one it would never run.
        result.texture.reset();
        result.error = notEnoughMemoryMessage(job.fileName, result.picture.Width(), result.picture.Height());
    } catch (const std::exception& error) {
        result.texture.reset();
        result.error = error.what();
    }
    // Comes after the handlers, so a cancel wins over an error or a finished texture from the same
    // run.
    if (control.cancelled()) {
        // A cancelled job lets go of everything before it ends: the next load may need the memory.
        result = TextureJobResult{};
        result.cancelled = true;
    }
    return result;
}

}  // namespace vexil::kit
