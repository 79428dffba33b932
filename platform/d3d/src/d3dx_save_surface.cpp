// D3DXSaveSurfaceToFileA: a rectangle of a surface as a 24-bit Windows bitmap, written through a
// temporary file renamed over the target, so a failed save leaves the old file as it was.

#include "d3dx_error.h"
#include "pixel_buffer.h"
#include "raster/convert.h"
#include "raster/rect.h"
#include "software_surface.h"

#include <vexil/bitmap/bmp_writer.h>
#include <vexil/d3d/d3dx8.h>
#include <vexil/files/atomic_file.h>

#include <algorithm>
#include <string>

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
    const raster::Rect whole = raster::boundsOf(pixels);
    const raster::Rect rect = pSrcRect ? raster::Rect::of(*pSrcRect).intersected(whole) : whole;
    if (rect.empty()) {
        setD3DXError("The rectangle does not lie on the surface.");
        return D3DERR_INVALIDCALL;
    }
    const auto width = int(rect.width());
    const auto height = int(rect.height());
    vexil::bitmap::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(std::size_t(width) * std::size_t(height));
    const std::size_t pixelBytes = std::size_t(bytesPerPixel(pixels.format()));
    for (int y = 0; y < height; ++y)
        raster::rowToArgb(pixels.row(int(rect.top) + y) + std::size_t(rect.left) * pixelBytes, pixels.format(),
                          picture.pixels.data() + std::size_t(y) * std::size_t(width), width);
    const std::vector<std::uint8_t> bytes = vexil::bitmap::encodeBmp24(picture);
    try {
        vexil::files::writeFileAtomically(pDestFile, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    } catch (const vexil::files::FileWriteError& error) {
        setD3DXError("Cannot write " + std::string(pDestFile) + ": " + error.reason());
        return E_FAIL;
    }
    setD3DXError({});
    return D3D_OK;
}
