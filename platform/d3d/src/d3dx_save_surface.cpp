// D3DXSaveSurfaceToFileA: a rectangle of a surface as a 24-bit Windows bitmap, written through a
// temporary file renamed over the target, so a failed save leaves the old file as it was.

#include "d3dx_save_surface.h"

#include "pixel_buffer.h"
#include "raster/convert.h"
#include "raster/rect.h"
#include "software_surface.h"

#include <vexil/bitmap/bmp_writer.h>
#include <vexil/d3d/d3dx8.h>
#include <vexil/files/atomic_file.h>

#include <algorithm>
#include <string>

namespace vexil::d3d {

Result<void, D3DXFailure> saveSurfaceToFile(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface,
                                            const RECT* rect)
{
    using Saved = Result<void, D3DXFailure>;
    SoftwareSurface* ours = SoftwareSurface::from(surface);
    if (!file || !*file || !ours || format != D3DXIFF_BMP)
        return Saved::failure({D3DERR_INVALIDCALL, "Only our surfaces can be saved, and only as Windows bitmaps."});
    const PixelBuffer& pixels = ours->pixels();
    if (!isRenderTargetFormat(pixels.format()) || pixels.locked)
        return Saved::failure({D3DERR_INVALIDCALL, "The surface cannot be read."});
    // A rectangle that reaches beyond the surface (a window partly off the desktop) keeps its part on it.
    const raster::Rect whole = raster::boundsOf(pixels);
    const raster::Rect area = rect ? raster::Rect::of(*rect).intersected(whole) : whole;
    if (area.empty())
        return Saved::failure({D3DERR_INVALIDCALL, "The rectangle does not lie on the surface."});
    const auto width = int(area.width());
    const auto height = int(area.height());
    bitmap::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(std::size_t(width) * std::size_t(height));
    const std::size_t pixelBytes = std::size_t(bytesPerPixel(pixels.format()));
    for (int y = 0; y < height; ++y)
        raster::rowToArgb(pixels.row(int(area.top) + y) + std::size_t(area.left) * pixelBytes, pixels.format(),
                          picture.pixels.data() + std::size_t(y) * std::size_t(width), width);
    const std::vector<std::uint8_t> bytes = bitmap::encodeBmp24(picture);
    if (const auto written =
            files::writeFileAtomically(file, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
        !written.ok)
        return Saved::failure({E_FAIL, "Cannot write " + std::string(file) + ": " + written.error.reason});
    return Saved::success();
}

}  // namespace vexil::d3d

HRESULT D3DXSaveSurfaceToFileA(const char* pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DSurface8* pSrcSurface,
                               const PALETTEENTRY*, const RECT* pSrcRect)
{
    const auto saved = vexil::d3d::saveSurfaceToFile(pDestFile, DestFormat, pSrcSurface, pSrcRect);
    return saved.ok ? D3D_OK : saved.error.code;
}
