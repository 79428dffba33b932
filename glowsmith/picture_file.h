#pragma once

// The flare as a file: BMP as the window has always saved it, or PNG through Qt's image writer.
// Both are written through the atomic writer, so a failure leaves the old file as it was.

#include <QImage>

#include <string>

namespace vexil::glowsmith {

// Whether `fileName` ends in ".png", in any case.
bool isPngName(const std::string& fileName);

// Writes `image` as PNG. Throws bitmap::FileCreateError ("Cannot create file <name>").
void savePng(const QImage& image, const std::string& fileName);

}  // namespace vexil::glowsmith
