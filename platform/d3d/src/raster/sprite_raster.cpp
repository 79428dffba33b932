#include "sprite_raster.h"

#include "sample.h"

#include <algorithm>
#include <cmath>

namespace vexil::d3d::raster {

namespace {

constexpr double kOne = 65536.0;  // fixed point: 16 bits of fraction
constexpr int kChunk = 256;

// The angles people use (multiples of 90 degrees) give exact axis-aligned maps.
void snap(double& value)
{
    if (std::abs(value) < 1e-6)
        value = 0.0;
    else if (std::abs(value - 1.0) < 1e-6)
        value = 1.0;
    else if (std::abs(value + 1.0) < 1e-6)
        value = -1.0;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)  // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

std::int64_t ceilDiv(std::int64_t a, std::int64_t b)  // b > 0
{
    return -floorDiv(-a, b);
}

// Narrows [first, last) to the k where lo <= a + k * d < hi.
void narrow(std::int64_t lo, std::int64_t hi, std::int64_t a, std::int64_t d, std::int64_t& first, std::int64_t& last)
{
    if (d == 0) {
        if (a < lo || a >= hi)
            last = first;
        return;
    }
    if (d > 0) {
        first = std::max(first, ceilDiv(lo - a, d));
        last = std::min(last, ceilDiv(hi - a, d));
    } else {
        const std::int64_t e = -d;
        first = std::max(first, floorDiv(a - hi, e) + 1);
        last = std::min(last, floorDiv(a - lo, e) + 1);
    }
}

void copyDraw(PixelBuffer& target, const PixelBuffer& texture, const RECT& source, std::int64_t originX,
              std::int64_t originY, const BlendChoice& blend)
{
    const std::int64_t x0 = std::max<std::int64_t>(0, originX);
    const std::int64_t y0 = std::max<std::int64_t>(0, originY);
    const std::int64_t x1 = std::min<std::int64_t>(target.width(), originX + (source.right - source.left));
    const std::int64_t y1 = std::min<std::int64_t>(target.height(), originY + (source.bottom - source.top));
    if (x0 >= x1 || y0 >= y1)
        return;
    const int bytes = bytesPerPixel(target.format());
    for (std::int64_t y = y0; y < y1; ++y) {
        const auto* texels = reinterpret_cast<const std::uint32_t*>(texture.row(int(source.top + (y - originY)))) +
                             (source.left + (x0 - originX));
        blend.blend(texels, target.row(int(y)) + x0 * bytes, int(x1 - x0), blend.params);
    }
}

}  // namespace

bool drawSprite(PixelBuffer& target, const PixelBuffer& texture, const SpriteGeometry& g, const BlendChoice& blend)
{
    const double sx = g.scaleX, sy = g.scaleY, cx = g.centreX, cy = g.centreY;
    const double tx = g.translateX, ty = g.translateY;
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(cx) || !std::isfinite(cy) ||
        !std::isfinite(tx) || !std::isfinite(ty) || !std::isfinite(g.rotation))
        return false;
    double c = std::cos(double(g.rotation));
    double s = std::sin(double(g.rotation));
    snap(c);
    snap(s);
    // A sprite squeezed below a millionth has no area worth drawing, and the fixed-point steps
    // below stay in range.
    if (std::abs(sx) < 1e-6 || std::abs(sy) < 1e-6)
        return true;

    // d = A p + o with A = R S and o = c + t - R c.
    const double a00 = c * sx, a01 = -s * sy, a10 = s * sx, a11 = c * sy;
    double ox = cx + tx - (c * cx - s * cy);
    double oy = cy + ty - (s * cx + c * cy);

    // Only the part of the source rectangle that lies on the texture is drawn, where it would be
    // drawn with the whole rectangle.
    RECT source = g.source;
    source.left = std::max<LONG>(source.left, 0);
    source.top = std::max<LONG>(source.top, 0);
    source.right = std::min<LONG>(source.right, texture.width());
    source.bottom = std::min<LONG>(source.bottom, texture.height());
    if (source.left >= source.right || source.top >= source.bottom)
        return true;
    const double shiftX = double(source.left) - g.source.left, shiftY = double(source.top) - g.source.top;
    ox += a00 * shiftX + a01 * shiftY;
    oy += a10 * shiftX + a11 * shiftY;
    const double w = source.right - source.left;
    const double h = source.bottom - source.top;

    if (c == 1.0 && s == 0.0 && sx == 1.0 && sy == 1.0 && ox == std::floor(ox) && oy == std::floor(oy) &&
        std::abs(ox) < 1e9 && std::abs(oy) < 1e9) {
        copyDraw(target, texture, source, std::int64_t(ox), std::int64_t(oy), blend);
        return true;
    }

    double minX = ox, maxX = ox, minY = oy, maxY = oy;
    for (const auto& [px, py] : {std::pair{w, 0.0}, std::pair{0.0, h}, std::pair{w, h}}) {
        const double x = a00 * px + a01 * py + ox;
        const double y = a10 * px + a11 * py + oy;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY))
        return false;
    const int x0 = int(std::clamp(std::floor(minX) - 1.0, 0.0, double(target.width())));
    const int x1 = int(std::clamp(std::ceil(maxX) + 1.0, 0.0, double(target.width())));
    const int y0 = int(std::clamp(std::floor(minY) - 1.0, 0.0, double(target.height())));
    const int y1 = int(std::clamp(std::ceil(maxY) + 1.0, 0.0, double(target.height())));
    if (x0 >= x1 || y0 >= y1)
        return true;

    // p = A^-1 (d - o), for pixel centres d, as fixed-point texel coordinates of the texture.
    const double stepU = c / sx, stepV = -s / sy;  // per pixel to the right
    const std::int64_t du = std::llround(stepU * kOne);
    const std::int64_t dv = std::llround(stepV * kOne);
    const std::int64_t left = std::int64_t(source.left) << 16, right = std::int64_t(source.right) << 16;
    const std::int64_t top = std::int64_t(source.top) << 16, bottom = std::int64_t(source.bottom) << 16;
    const int bytes = bytesPerPixel(target.format());

    SampleLine line;
    line.texture = &texture;
    line.left = source.left;
    line.top = source.top;
    line.right = source.right;
    line.bottom = source.bottom;
    line.du = du;
    line.dv = dv;
    std::uint32_t samples[kChunk];

    for (int y = y0; y < y1; ++y) {
        const double ex = x0 + 0.5 - ox;
        const double ey = y + 0.5 - oy;
        const std::int64_t u = std::llround((source.left + (c * ex + s * ey) / sx) * kOne);
        const std::int64_t v = std::llround((source.top + (-s * ex + c * ey) / sy) * kOne);
        std::int64_t first = 0, last = x1 - x0;
        narrow(left, right, u, du, first, last);
        narrow(top, bottom, v, dv, first, last);
        if (first >= last)
            continue;
        // Sample positions are relative to texel centres.
        line.u = u + first * du - (1 << 15);
        line.v = v + first * dv - (1 << 15);
        std::uint8_t* out = target.row(y) + (x0 + first) * bytes;
        for (std::int64_t remaining = last - first; remaining > 0;) {
            const int n = int(std::min<std::int64_t>(remaining, kChunk));
            sampleBilinear(line, n, samples);
            blend.blend(samples, out, n, blend.params);
            line.u += n * du;
            line.v += n * dv;
            out += std::int64_t(n) * bytes;
            remaining -= n;
        }
    }
    return true;
}

}  // namespace vexil::d3d::raster
