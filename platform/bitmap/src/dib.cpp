/*
 * Stores pixels row after row without padding in one vector, which resize replaces together with
 * the dimensions so that scanLine's offsets stay inside it.
 */
#include <vexil/bitmap/dib.h>

#include <vexil/bitmap/image_size.h>

#include <algorithm>

namespace vexil::bitmap {

bool Dib::sizeValid(int width, int height)
{
    static constexpr ImageSizeLimits limits{maxDimension, maxDimension, maxBytes / sizeof(Pixel)};
    return checkImageSize(width, height, limits).ok;
}

void Dib::resize(int width, int height)
{
    // An unchanged size keeps the pixels; any other valid size discards them and starts from
    // zeros.
    if (width == width_ && height == height_)
        return;
    if (!sizeValid(width, height))
        throw BitmapSizeError("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
    // Allocated before any member changes, so a failed allocation leaves the old bitmap intact.
    std::vector<Pixel> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    pixels_.swap(pixels);
    width_ = width;
    height_ = height;
}

Dib::Pixel* Dib::scanLine(int row)
{
    if (row < 0 || row >= height_)
        throw std::out_of_range("Scan line index out of range");
    return pixels_.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(width_);
}

const Dib::Pixel* Dib::scanLine(int row) const
{
    // The cast only reuses the range check; no pixel is written.
    return const_cast<Dib*>(this)->scanLine(row);
}

void Dib::fill(Pixel value)
{
    std::fill(pixels_.begin(), pixels_.end(), value);
}

}  // namespace vexil::bitmap
