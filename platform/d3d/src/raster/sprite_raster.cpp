#include "sprite_raster.h"

#include "fill.h"
#include "rect.h"
#include "sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace vexil::d3d::raster {

namespace {

constexpr double kTexelScale = double(kTexelOne);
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

// Where the drawn part of the source lands: d = A p + o for a point p measured from the top-left
// of `source`, with A = R S.
struct SpriteMapping {
    Rect source;              // the part of the source rectangle that lies on the texture
    double c = 1.0, s = 0.0;  // the rotation, snapped
    double sx = 1.0, sy = 1.0;
    double a00 = 1.0, a01 = 0.0, a10 = 0.0, a11 = 1.0;
    double ox = 0.0, oy = 0.0;

    // Unscaled and unrotated at a whole-pixel position: texels are copied, not sampled.
    bool copiesTexels() const
    {
        return c == 1.0 && s == 0.0 && sx == 1.0 && sy == 1.0 && ox == std::floor(ox) && oy == std::floor(oy) &&
               std::abs(ox) < 1e9 && std::abs(oy) < 1e9;
    }
};

enum class Mapped { draw, nothing, invalid };

Mapped mapSprite(const SpriteGeometry& g, const PixelBuffer& texture, SpriteMapping& m)
{
    const double sx = g.scaleX, sy = g.scaleY, cx = g.centreX, cy = g.centreY;
    const double tx = g.translateX, ty = g.translateY;
    if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(tx) ||
        !std::isfinite(ty) || !std::isfinite(g.rotation))
        return Mapped::invalid;
    double c = std::cos(double(g.rotation));
    double s = std::sin(double(g.rotation));
    snap(c);
    snap(s);
    // A sprite squeezed below a millionth has no area worth drawing, and the fixed-point steps
    // of the span walk stay in range.
    if (std::abs(sx) < 1e-6 || std::abs(sy) < 1e-6)
        return Mapped::nothing;

    // o = c + t - R c.
    m.c = c;
    m.s = s;
    m.sx = sx;
    m.sy = sy;
    m.a00 = c * sx;
    m.a01 = -s * sy;
    m.a10 = s * sx;
    m.a11 = c * sy;
    m.ox = cx + tx - (c * cx - s * cy);
    m.oy = cy + ty - (s * cx + c * cy);

    // Only the part of the source rectangle that lies on the texture is drawn, where it would be
    // drawn with the whole rectangle.
    const Rect given = Rect::of(g.source);
    m.source = given.intersected(boundsOf(texture));
    if (m.source.empty())
        return Mapped::nothing;
    const double shiftX = double(m.source.left - given.left), shiftY = double(m.source.top - given.top);
    m.ox += m.a00 * shiftX + m.a01 * shiftY;
    m.oy += m.a10 * shiftX + m.a11 * shiftY;
    return Mapped::draw;
}

// The target pixels that may show the sprite: the box around the mapped corners, a pixel wider on
// each side, clipped to the target. Mapped::invalid when a corner lands beyond the doubles.
Mapped targetBounds(const SpriteMapping& m, const PixelBuffer& target, Rect& bounds)
{
    const double w = double(m.source.width());
    const double h = double(m.source.height());
    double minX = m.ox, maxX = m.ox, minY = m.oy, maxY = m.oy;
    for (const auto& [px, py] : {std::pair{w, 0.0}, std::pair{0.0, h}, std::pair{w, h}}) {
        const double x = m.a00 * px + m.a01 * py + m.ox;
        const double y = m.a10 * px + m.a11 * py + m.oy;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY))
        return Mapped::invalid;
    bounds.left = std::int64_t(std::clamp(std::floor(minX) - 1.0, 0.0, double(target.width())));
    bounds.right = std::int64_t(std::clamp(std::ceil(maxX) + 1.0, 0.0, double(target.width())));
    bounds.top = std::int64_t(std::clamp(std::floor(minY) - 1.0, 0.0, double(target.height())));
    bounds.bottom = std::int64_t(std::clamp(std::ceil(maxY) + 1.0, 0.0, double(target.height())));
    return bounds.empty() ? Mapped::nothing : Mapped::draw;
}

// The inverse map p = A^-1 (d - o) along the target's rows, in fixed-point texel coordinates of
// the texture: the step per pixel to the right and the texels that may be read.
struct TexelWalk {
    std::int64_t du = 0, dv = 0;
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;

    explicit TexelWalk(const SpriteMapping& m)
        : du(std::llround(m.c / m.sx * kTexelScale)),
          dv(std::llround(-m.s / m.sy * kTexelScale)),
          left(m.source.left << kTexelFractionBits),
          top(m.source.top << kTexelFractionBits),
          right(m.source.right << kTexelFractionBits),
          bottom(m.source.bottom << kTexelFractionBits)
    {
    }
};

// Pixels [x0 + first, x0 + last) of a row whose centres map into the source; (u, v) is where the
// centre of pixel x0 maps.
struct Span {
    std::int64_t first = 0, last = 0;
    std::int64_t u = 0, v = 0;
};

Span visibleSpan(const SpriteMapping& m, const TexelWalk& walk, const Rect& bounds, int y)
{
    const double ex = double(bounds.left) + 0.5 - m.ox;
    const double ey = y + 0.5 - m.oy;
    Span span;
    span.u = std::llround((double(m.source.left) + (m.c * ex + m.s * ey) / m.sx) * kTexelScale);
    span.v = std::llround((double(m.source.top) + (-m.s * ex + m.c * ey) / m.sy) * kTexelScale);
    span.last = bounds.width();
    narrow(walk.left, walk.right, span.u, walk.du, span.first, span.last);
    narrow(walk.top, walk.bottom, span.v, walk.dv, span.first, span.last);
    return span;
}

// Samples and blends `count` pixels from `out` on, a chunk at a time; the line advances with them.
void drawSpan(SampleLine& line, std::int64_t count, std::uint8_t* out, int bytes, const BlendChoice& blend, bool point)
{
    std::uint32_t samples[kChunk];
    for (std::int64_t remaining = count; remaining > 0;) {
        const int n = int(std::min<std::int64_t>(remaining, kChunk));
        if (point)
            samplePoint(line, n, samples);
        else
            sampleBilinear(line, n, samples);
        blend.blend(samples, out, n, blend.params);
        line.u += n * line.du;
        line.v += n * line.dv;
        out += std::int64_t(n) * bytes;
        remaining -= n;
    }
}

void copyDraw(PixelBuffer& target, const PixelBuffer& texture, const Rect& source, std::int64_t originX,
              std::int64_t originY, const BlendChoice& blend)
{
    const Rect area = Rect::at(originX, originY, source.width(), source.height()).intersected(boundsOf(target));
    if (area.empty())
        return;
    const int bytes = bytesPerPixel(target.format());
    auto texelsOf = [&](std::int64_t y) {
        return reinterpret_cast<const std::uint32_t*>(texture.row(int(source.top + (y - originY)))) +
               (source.left + (area.left - originX));
    };
    const std::size_t rowBytes = std::size_t(area.width()) * 4;
    for (std::int64_t y = area.top; y < area.bottom; ++y) {
        // A texture is read once a frame, so it is rarely in the nearest cache, and a row of a
        // tile is too short for the processor to see the stream before it ends: the next row is
        // asked for while this one is blended.
        if (y + 1 < area.bottom) {
            const auto* next = reinterpret_cast<const char*>(texelsOf(y + 1));
            for (std::size_t at = 0; at < rowBytes; at += 64)
                __builtin_prefetch(next + at);
        }
        blend.blend(texelsOf(y), target.row(int(y)) + area.left * bytes, int(area.width()), blend.params);
    }
    target.markWritten({LONG(area.left), LONG(area.top), LONG(area.right), LONG(area.bottom)});
}

// The samples of a row walk the source rectangle of `texture` by the sprite's steps; each row sets
// its own start.
SampleLine sampleLineFor(const PixelBuffer& texture, const SpriteMapping& m, const TexelWalk& walk)
{
    SampleLine line;
    line.texture = &texture;
    line.left = int(m.source.left);
    line.top = int(m.source.top);
    line.right = int(m.source.right);
    line.bottom = int(m.source.bottom);
    line.du = walk.du;
    line.dv = walk.dv;
    return line;
}

// A row of `count` pixels in the target's format, each holding `value`.
void fillPixels(std::uint8_t* out, int count, int bytes, std::uint32_t value)
{
    if (bytes == 2)
        std::fill_n(reinterpret_cast<std::uint16_t*>(out), count, std::uint16_t(value));
    else
        fill32(reinterpret_cast<std::uint32_t*>(out), std::size_t(count), value);
}

// Point sampling without rotation: the rows that fall in one texel row sample the same texels, so
// a row of samples is made once and blended into each of them. Over a target that holds one value
// everywhere (a whole clear and nothing drawn since), those rows also come out the same: the
// samples are blended once into a row of that value, which is copied into each of them without
// reading them.
void drawPointRows(PixelBuffer& target, const PixelBuffer& texture, const SpriteMapping& m, const TexelWalk& walk,
                   const Rect& bounds, const BlendChoice& blend)
{
    const int bytes = bytesPerPixel(target.format());
    const std::optional<std::uint32_t> background = target.uniformValue();
    SampleLine line = sampleLineFor(texture, m, walk);  // without rotation its dv is 0
    std::vector<std::uint32_t> samples;
    std::vector<std::uint8_t> blended;
    Span made{};
    std::int64_t madeRow = -1;
    for (auto y = int(bounds.top); y < int(bounds.bottom); ++y) {
        const Span span = visibleSpan(m, walk, bounds, y);
        if (span.first >= span.last)
            continue;
        const std::int64_t texelRow = (span.v + span.first * walk.dv) >> kTexelFractionBits;
        const int count = int(span.last - span.first);
        if (texelRow != madeRow || span.first != made.first || span.last != made.last || span.u != made.u) {
            line.u = span.u + span.first * walk.du - kTexelHalf;
            line.v = span.v + span.first * walk.dv - kTexelHalf;
            samples.resize(std::size_t(count));
            samplePoint(line, count, samples.data());
            if (background) {
                blended.resize(std::size_t(count) * std::size_t(bytes));
                fillPixels(blended.data(), count, bytes, *background);
                blend.blend(samples.data(), blended.data(), count, blend.params);
            }
            made = span;
            madeRow = texelRow;
        }
        std::uint8_t* out = target.row(y) + (bounds.left + span.first) * bytes;
        if (background)
            std::memcpy(out, blended.data(), blended.size());
        else
            blend.blend(samples.data(), out, count, blend.params);
    }
}

}  // namespace

bool drawSprite(PixelBuffer& target, const PixelBuffer& texture, const SpriteGeometry& geometry,
                const BlendChoice& blend)
{
    SpriteMapping m;
    if (const Mapped mapped = mapSprite(geometry, texture, m); mapped != Mapped::draw)
        return mapped == Mapped::nothing;
    if (m.copiesTexels()) {
        copyDraw(target, texture, m.source, std::int64_t(m.ox), std::int64_t(m.oy), blend);
        return true;
    }
    Rect bounds;
    if (const Mapped mapped = targetBounds(m, target, bounds); mapped != Mapped::draw)
        return mapped == Mapped::nothing;

    const TexelWalk walk(m);
    if (geometry.sampling == Sampling::point && m.s == 0.0) {
        drawPointRows(target, texture, m, walk, bounds, blend);
        target.markWritten({LONG(bounds.left), LONG(bounds.top), LONG(bounds.right), LONG(bounds.bottom)});
        return true;
    }
    const int bytes = bytesPerPixel(target.format());
    SampleLine line = sampleLineFor(texture, m, walk);
    for (auto y = int(bounds.top); y < int(bounds.bottom); ++y) {
        const Span span = visibleSpan(m, walk, bounds, y);
        if (span.first >= span.last)
            continue;
        // Sample positions are relative to texel centres.
        line.u = span.u + span.first * walk.du - kTexelHalf;
        line.v = span.v + span.first * walk.dv - kTexelHalf;
        drawSpan(line, span.last - span.first, target.row(y) + (bounds.left + span.first) * bytes, bytes, blend,
                 geometry.sampling == Sampling::point);
    }
    target.markWritten({LONG(bounds.left), LONG(bounds.top), LONG(bounds.right), LONG(bounds.bottom)});
    return true;
}

}  // namespace vexil::d3d::raster
