#pragma once

// A glow of any size as a file, computed in bands of rows and written as each band is ready:
// memory holds two bands, never the picture.

#include "flare.h"

#include <vexil/files/atomic_file.h>
#include <vexil/result.h>

#include <cstdint>
#include <string>

namespace vexil::glowsmith {

enum class FlareFormat {
    bmp,        // the window's BMP, byte for byte
    png,        // the same opaque pixels
    pngSprite,  // `spriteColor` with the level as alpha inside the circle, transparent outside
};

struct FlareFile {
    std::string fileName;
    FlareFormat format = FlareFormat::bmp;
    FlareInputs inputs;
    std::uint32_t spriteColor = 0x00FFFFFF;  // 0x00RRGGBB
};

// Whether `fileName` ends in ".png", in any case.
bool isPngName(const std::string& fileName);

// The bytes one band holds at most, whatever the size.
inline constexpr std::size_t flareBandBytes = std::size_t{4} << 20;

// Writes the file through the atomic writer: a failure, or std::bad_alloc thrown when memory runs
// out, leaves an old file as it was.
[[nodiscard]] Result<void, files::FileFailure> writeFlareFile(const FlareFile& file);

// The window's picture as a PNG file, the same opaque pixels as its BMP.
[[nodiscard]] Result<void, files::FileFailure> savePng(const bitmap::Dib& dib, const std::string& fileName);

// "Cannot create file <name>" for a file that could not be written, "Cannot encode <name> as
// PNG" for a picture that could not be encoded; then `separator` and the reason.
std::string failureText(const files::FileFailure& failure, const std::string& fileName, const std::string& separator);

}  // namespace vexil::glowsmith
