#pragma once

// Writes a Dib as an uncompressed 32-bit Windows BMP: 14-byte file header, 40-byte information
// header with a positive height (bottom row stored first), no colour table, then the rows of
// four-byte pixels blue, green, red, 0.

#include <vexil/bitmap/dib.h>
#include <vexil/bitmap/picture.h>
#include <vexil/files/atomic_file.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexil::bitmap {

// The platform's file-creation error, raised at a window's edge; what() is "Cannot create file
// <name>", and the reason on a second line when there is one.
class FileCreateError : public std::runtime_error {
public:
    explicit FileCreateError(const std::string& fileName, const std::string& reason = {});
    const std::string& fileName() const { return fileName_; }
    const std::string& reason() const { return reason_; }

private:
    std::string fileName_;
    std::string reason_;
};

inline constexpr std::size_t bmpHeaderSize = 54;

std::vector<std::uint8_t> encodeBmp32(const Dib& dib);

// The two headers of encodeBmp32's file for a picture of width x height, for a writer that
// streams the rows after them (bottom row first). Both must be from 1 to Dib::maxDimension.
std::array<std::uint8_t, bmpHeaderSize> bmp32Header(int width, int height);

// An uncompressed 24-bit BMP (72 dpi) of a picture; the alpha byte is dropped.
std::vector<std::uint8_t> encodeBmp24(const Picture& picture);

// Writes to a temporary file in the target's folder and renames it over `fileName`, so a failure
// leaves whatever was there before untouched; the failure names `fileName` as given.
[[nodiscard]] Result<void, files::FileFailure> saveBmp32(const Dib& dib, const std::string& fileName);

}  // namespace vexil::bitmap
