/*
 * Turns a width and height into a pixel count, or into a failure whose text names the broken
 * limit.
 */
#include <vexil/bitmap/image_size.h>

#include <string>

namespace vexil::bitmap {

Result<std::int64_t> checkImageSize(std::int64_t width, std::int64_t height, const ImageSizeLimits& limits)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    // Zero passes: 0 x 5 succeeds with 0 pixels, so callers needing a non-empty image must test
    // for that themselves.
    if (width < 0 || height < 0) {
        return Result<std::int64_t>::failure("The image size " + size + " is negative");
    }
    if (width > limits.maxWidth || height > limits.maxHeight) {
        return Result<std::int64_t>::failure("The image is " + size + " pixels, larger than the limit of " +
                                             std::to_string(limits.maxWidth) + " x " +
                                             std::to_string(limits.maxHeight));
    }
    // With large limits the product can exceed 64 bits; overflow is caught first, so a wrapped
    // count never reaches the comparison.
    std::int64_t pixels = 0;
    if (__builtin_mul_overflow(width, height, &pixels) || pixels > limits.maxPixels) {
        return Result<std::int64_t>::failure("The image is " + size + " pixels, more than the limit of " +
                                             std::to_string(limits.maxPixels) + " pixels");
    }
    return Result<std::int64_t>::success(pixels);
}

}  // namespace vexil::bitmap
