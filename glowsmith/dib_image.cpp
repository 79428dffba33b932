/*
 * Copies a bitmap row by row into a QImage that owns its pixels.
 */
#include "dib_image.h"

#include <vexil/bitmap/pixel.h>

namespace vexil::glowsmith {

QImage toQImage(const bitmap::Dib& dib)
{
    QImage image(dib.width(), dib.height(), QImage::Format_RGB32);
    for (int r = 0; r < dib.height(); ++r) {
        // Both sides find each row through scanLine(), so their strides may differ.
        const bitmap::Dib::Pixel* from = dib.scanLine(r);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(r));
        for (int c = 0; c < dib.width(); ++c)
            to[c] = bitmap::opaqueAlpha | from[c];
    }
    return image;
}

}  // namespace vexil::glowsmith
