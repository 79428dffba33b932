#pragma once

// Writes a Dib as an uncompressed 32-bit Windows BMP: 14-byte file header, 40-byte information
// header with a positive height (bottom row stored first), no colour table, then the rows of
// four-byte pixels blue, green, red, 0.

#include <vexil/bitmap/dib.h>
#include <vexil/bitmap/picture.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexil::bitmap {

// The platform's file-creation error; what() is "Cannot create file <name>".
class FileCreateError : public std::runtime_error {
public:
    explicit FileCreateError(const std::string& fileName);
    const std::string& fileName() const { return fileName_; }

private:
    std::string fileName_;
};

inline constexpr std::size_t bmpHeaderSize = 54;

std::vector<std::uint8_t> encodeBmp32(const Dib& dib);

// An uncompressed 24-bit BMP (72 dpi) of a picture; the alpha byte is dropped.
std::vector<std::uint8_t> encodeBmp24(const Picture& picture);

// Writes to a temporary file in the target's folder and renames it over `fileName`, so a failure
// leaves whatever was there before untouched. Throws FileCreateError naming `fileName` as given.
void saveBmp32(const Dib& dib, const std::string& fileName);

}  // namespace vexil::bitmap
