// D3DXSaveSurfaceToFileA: a rectangle of a surface as a 24-bit Windows bitmap. The file is
// written beside the target under a temporary name and renamed over it when complete, so a
// failed save leaves the old file as it was.

#include "d3dx_error.h"
#include "pixel_buffer.h"
#include "raster/convert.h"
#include "software_surface.h"

#include <vexil/d3d/d3dx8.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// Headers of an uncompressed bottom-up 24-bit bitmap.
std::vector<std::uint8_t> bitmapHeaders(int width, int height, std::uint32_t imageBytes)
{
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    putLe(out, 14 + 40 + imageBytes, 4);
    putLe(out, 0, 4);
    putLe(out, 14 + 40, 4);
    putLe(out, 40, 4);
    putLe(out, std::uint32_t(width), 4);
    putLe(out, std::uint32_t(height), 4);
    putLe(out, 1, 2);   // planes
    putLe(out, 24, 2);  // bits per pixel
    putLe(out, 0, 4);   // BI_RGB
    putLe(out, imageBytes, 4);
    putLe(out, 2835, 4);  // 72 dots per inch
    putLe(out, 2835, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    return out;
}

std::string systemReason()
{
    return std::strerror(errno);
}

}  // namespace

HRESULT D3DXSaveSurfaceToFileA(const char* pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DSurface8* pSrcSurface,
                               const PALETTEENTRY*, const RECT* pSrcRect)
{
    using namespace vexil::d3d;
    SoftwareSurface* surface = SoftwareSurface::from(pSrcSurface);
    if (!pDestFile || !*pDestFile || !surface || DestFormat != D3DXIFF_BMP) {
        setD3DXError("Only our surfaces can be saved, and only as Windows bitmaps.");
        return D3DERR_INVALIDCALL;
    }
    const PixelBuffer& pixels = surface->pixels();
    if (!isRenderTargetFormat(pixels.format()) || pixels.locked) {
        setD3DXError("The surface cannot be read.");
        return D3DERR_INVALIDCALL;
    }
    // A rectangle that reaches beyond the surface (a window partly off the desktop) keeps its part on it.
    RECT rect = pSrcRect ? *pSrcRect : RECT{0, 0, pixels.width(), pixels.height()};
    rect.left = std::max<LONG>(rect.left, 0);
    rect.top = std::max<LONG>(rect.top, 0);
    rect.right = std::min<LONG>(rect.right, pixels.width());
    rect.bottom = std::min<LONG>(rect.bottom, pixels.height());
    if (rect.left >= rect.right || rect.top >= rect.bottom) {
        setD3DXError("The rectangle does not lie on the surface.");
        return D3DERR_INVALIDCALL;
    }
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    const std::vector<std::uint8_t> headers = bitmapHeaders(width, height, std::uint32_t(rowBytes * height));

    const std::filesystem::path target(pDestFile);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string hiddenName(1, '.');
    hiddenName.append(target.filename().string()).append(".XXXXXX");
    std::string temporary = (folder / hiddenName).string();
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        setD3DXError("Cannot create " + std::string(pDestFile) + ": " + systemReason());
        return E_FAIL;
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        setD3DXError("Cannot create " + std::string(pDestFile) + ": " + systemReason());
        close(descriptor);
        std::remove(temporary.c_str());
        return E_FAIL;
    }
    bool written = std::fwrite(headers.data(), 1, headers.size(), file) == headers.size();
    std::vector<std::uint32_t> argb(std::size_t(width), 0);
    std::vector<std::uint8_t> line(rowBytes, 0);
    for (int y = rect.bottom - 1; written && y >= rect.top; --y) {
        raster::rowToArgb(pixels.row(y) + std::size_t(rect.left) * std::size_t(bytesPerPixel(pixels.format())),
                          pixels.format(), argb.data(), width);
        for (int x = 0; x < width; ++x) {
            line[3 * std::size_t(x)] = std::uint8_t(argb[std::size_t(x)]);
            line[3 * std::size_t(x) + 1] = std::uint8_t(argb[std::size_t(x)] >> 8);
            line[3 * std::size_t(x) + 2] = std::uint8_t(argb[std::size_t(x)] >> 16);
        }
        written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    }
    written = std::fflush(file) == 0 && written;
    const std::string writeReason = written ? std::string() : systemReason();
    written = std::fclose(file) == 0 && written;
    if (!written) {
        setD3DXError("Cannot write " + std::string(pDestFile) + ": " +
                     (writeReason.empty() ? systemReason() : writeReason));
        std::remove(temporary.c_str());
        return E_FAIL;
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        setD3DXError("Cannot write " + std::string(pDestFile) + ": " + error.message());
        std::remove(temporary.c_str());
        return E_FAIL;
    }
    setD3DXError({});
    return D3D_OK;
}
