/*
 * Picks the routine that blends a span of texels into a render target, and holds the general one.
 * chooseSpanBlender reduces the blend state to a factor pair, sends three common pairs on 32-bit
 * targets to the fast kernels and everything else to generalBlend. That works chunk by chunk: tint
 * the texels, load the target as 32-bit pixels, derive both factor sets, combine, store. The
 * params in the choice carry the colour and factors that generalBlend reads, so they belong with
 * the function chosen beside them.
 */
#include "blend.h"

#include <vexil/bitmap/pixel.h>

#include "blend_kernels.h"
#include "convert.h"

#include <algorithm>
#include <cstring>

namespace vexil::d3d::raster {

namespace {

// The general path: any pair of factors, any render-target format. It works in stages over a
// chunk of pixels, each stage a plain loop picked before the loop starts.

constexpr int kChunk = 256;

// Decides how target pixels are read and written: argb keeps its alpha, xrgb has its top byte
// forced to 0xFF both ways, rgb565 is converted from and to two bytes.
enum class TargetKind { argb, xrgb, rgb565 };

constexpr std::uint32_t channel(std::uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

void modulateChunk(const std::uint32_t* texels, int count, std::uint32_t colour, std::uint32_t* out)
{
    // Multiplying by white changes no channel, so a copy gives the same pixels.
    if (colour == 0xFFFFFFFFu) {
        std::memcpy(out, texels, std::size_t(count) * 4);
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::uint32_t result = 0;
        // Alpha is tinted along with the colours: 128 by 128 gives 16384, which div255 brings to
        // 64.
        for (int shift = 0; shift < 32; shift += 8)
            result |= div255(channel(texels[i], shift) * channel(colour, shift)) << shift;
        out[i] = result;
    }
}

template <TargetKind Kind>
void loadTarget(const std::uint8_t* target, int count, std::uint32_t* out)
{
    if constexpr (Kind == TargetKind::rgb565) {
        for (int i = 0; i < count; ++i) {
            std::uint16_t pixel;
            // Copying the bytes avoids reading a byte row through a 16-bit pointer, which would
            // need alignment and break aliasing rules.
            std::memcpy(&pixel, target + 2 * i, 2);
            out[i] = unpackRgb565(pixel);
        }
    } else {
        std::memcpy(out, target, std::size_t(count) * 4);
        // With the top byte at 0xFF, the destination alpha factors see an opaque target: DESTALPHA
        // yields 255 and INVDESTALPHA 0.
        if constexpr (Kind == TargetKind::xrgb) {
            for (int i = 0; i < count; ++i)
                out[i] |= bitmap::opaqueAlpha;
        }
    }
}

template <TargetKind Kind>
void storeTarget(const std::uint32_t* pixels, int count, std::uint8_t* target)
{
    if constexpr (Kind == TargetKind::rgb565) {
        for (int i = 0; i < count; ++i) {
            const std::uint16_t pixel = packRgb565(pixels[i]);
            std::memcpy(target + 2 * i, &pixel, 2);
        }
    } else if constexpr (Kind == TargetKind::xrgb) {
        for (int i = 0; i < count; ++i) {
            // Blending can leave another value in the top byte, for example 64 from source alpha
            // 128 with SRCALPHA and ZERO, so it is set again.
            const std::uint32_t pixel = pixels[i] | bitmap::opaqueAlpha;
            std::memcpy(target + 4 * i, &pixel, 4);
        }
    } else {
        std::memcpy(target, pixels, std::size_t(count) * 4);
    }
}

constexpr std::uint32_t splat(std::uint32_t value)
{
    // Repeats a byte in all four channels, 0x80 becoming 0x80808080; a value above 255 would carry
    // into its neighbours.
    return value * 0x01010101u;
}

// Each lambda has its own type, so the factor is chosen once per chunk and not once per pixel.
template <class Factor>
void factorLoop(const std::uint32_t* source, const std::uint32_t* target, int count, std::uint32_t* out, Factor f)
{
    for (int i = 0; i < count; ++i)
        out[i] = f(source[i], target[i]);
}

// Per-channel factors 0-255, packed like the pixels.
void factors(D3DBLEND kind, const std::uint32_t* s, const std::uint32_t* d, int count, std::uint32_t* out)
{
    // There is no default case: an unlisted kind would leave `out` unwritten. chooseSpanBlender
    // lets only listed values through.
    switch (kind) {
    case D3DBLEND_ZERO:
        factorLoop(s, d, count, out, [](std::uint32_t, std::uint32_t) { return 0u; });
        return;
    case D3DBLEND_ONE:
        factorLoop(s, d, count, out, [](std::uint32_t, std::uint32_t) { return 0xFFFFFFFFu; });
        return;
    case D3DBLEND_SRCCOLOR:
        factorLoop(s, d, count, out, [](std::uint32_t src, std::uint32_t) { return src; });
        return;
    case D3DBLEND_INVSRCCOLOR:
        // Inverting the bits is 255 minus each channel at once: 0x40 becomes 0xBF.
        factorLoop(s, d, count, out, [](std::uint32_t src, std::uint32_t) { return ~src; });
        return;
    case D3DBLEND_SRCALPHA:
    case D3DBLEND_BOTHSRCALPHA:
        factorLoop(s, d, count, out, [](std::uint32_t src, std::uint32_t) { return splat(src >> 24); });
        return;
    case D3DBLEND_INVSRCALPHA:
    case D3DBLEND_BOTHINVSRCALPHA:
        factorLoop(s, d, count, out, [](std::uint32_t src, std::uint32_t) { return splat(255 - (src >> 24)); });
        return;
    case D3DBLEND_DESTALPHA:
        factorLoop(s, d, count, out, [](std::uint32_t, std::uint32_t dst) { return splat(dst >> 24); });
        return;
    case D3DBLEND_INVDESTALPHA:
        factorLoop(s, d, count, out, [](std::uint32_t, std::uint32_t dst) { return splat(255 - (dst >> 24)); });
        return;
    case D3DBLEND_DESTCOLOR:
        factorLoop(s, d, count, out, [](std::uint32_t, std::uint32_t dst) { return dst; });
        return;
    case D3DBLEND_INVDESTCOLOR:
        factorLoop(s, d, count, out, [](std::uint32_t, std::uint32_t dst) { return ~dst; });
        return;
    case D3DBLEND_SRCALPHASAT:
        factorLoop(s, d, count, out, [](std::uint32_t src, std::uint32_t dst) {
            // Source alpha 200 over target alpha 100 gives min(200, 155) = 155 for the colours,
            // while the alpha factor stays 255. An opaque target makes the colour factor 0.
            const std::uint32_t f = std::min(src >> 24, 255 - (dst >> 24));
            return bitmap::opaqueAlpha | f * 0x010101u;
        });
        return;
    }
}

// Writes the result over `d`, so both factor sets must be computed beforehand.
void combine(const std::uint32_t* s, const std::uint32_t* fs, std::uint32_t* d, const std::uint32_t* fd, int count)
{
    for (int i = 0; i < count; ++i) {
        std::uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t sum =
                channel(s[i], shift) * channel(fs[i], shift) + channel(d[i], shift) * channel(fd[i], shift);
            // Rounds to nearest, then clamps so that no channel spills into the next. 200 x 128 +
            // 100 x 127 = 38300 gives 150; 200 and 100 at full factors reach 300 and become 255.
            result |= std::min<std::uint32_t>(255, (sum + 127) / 255) << shift;
        }
        d[i] = result;
    }
}

template <TargetKind Kind>
void generalBlend(const std::uint32_t* texels, std::uint8_t* target, int count, const BlendParams& params)
{
    constexpr int bytes = Kind == TargetKind::rgb565 ? 2 : 4;
    std::uint32_t s[kChunk], d[kChunk], fs[kChunk], fd[kChunk];
    for (int done = 0; done < count; done += kChunk) {
        // A span of 600 runs as 256, 256 and 88, so the stack arrays are never overrun.
        const int n = std::min(kChunk, count - done);
        std::uint8_t* row = target + std::size_t(done) * bytes;
        modulateChunk(texels + done, n, params.colour, s);
        loadTarget<Kind>(row, n, d);
        factors(params.source, s, d, n, fs);
        factors(params.destination, s, d, n, fd);
        combine(s, fs, d, fd, n);
        storeTarget<Kind>(d, n, row);
    }
}

bool isBlendValue(DWORD value)
{
    // Checks the raw state value before it is cast to the enum.
    return value >= D3DBLEND_ZERO && value <= D3DBLEND_BOTHINVSRCALPHA;
}

}  // namespace

BlendChoice chooseSpanBlender(D3DFORMAT target, DWORD blendEnabled, DWORD sourceBlend, DWORD destinationBlend,
                              D3DCOLOR colour)
{
    BlendChoice choice;
    // Disabled blending is the pair ONE and ZERO, which replaces the target and so reaches the
    // copy kernel below.
    auto source = D3DBLEND_ONE;
    auto destination = D3DBLEND_ZERO;
    if (blendEnabled) {
        // Rejected states return the choice as constructed, with neither params nor blend
        // assigned.
        if (!isBlendValue(sourceBlend))
            return choice;
        source = D3DBLEND(sourceBlend);
        // The "both" source factors set the destination factor themselves, whatever the
        // destination state holds; on their own as a destination factor they mean nothing.
        if (source == D3DBLEND_BOTHSRCALPHA) {
            // Rewriting to the plain pair also lets this state match the `over` kernel below.
            source = D3DBLEND_SRCALPHA;
            destination = D3DBLEND_INVSRCALPHA;
        } else if (source == D3DBLEND_BOTHINVSRCALPHA) {
            source = D3DBLEND_INVSRCALPHA;
            destination = D3DBLEND_SRCALPHA;
        } else if (!isBlendValue(destinationBlend) || destinationBlend == D3DBLEND_BOTHSRCALPHA ||
                   destinationBlend == D3DBLEND_BOTHINVSRCALPHA) {
            return choice;
        } else {
            destination = D3DBLEND(destinationBlend);
        }
    }
    choice.params = {colour, source, destination};
    const bool modulate = colour != 0xFFFFFFFFu;

    if (target == D3DFMT_A8R8G8B8 || target == D3DFMT_X8R8G8B8) {
        const bool opaque = target == D3DFMT_X8R8G8B8;
        if (source == D3DBLEND_ONE && destination == D3DBLEND_ZERO)
            choice.blend = fastSpanBlender(FastBlend::copy, modulate, opaque);
        else if (source == D3DBLEND_SRCALPHA && destination == D3DBLEND_INVSRCALPHA)
            choice.blend = fastSpanBlender(FastBlend::over, modulate, opaque);
        else if (source == D3DBLEND_SRCALPHA && destination == D3DBLEND_ONE)
            choice.blend = fastSpanBlender(FastBlend::add, modulate, opaque);
        else
            choice.blend = opaque ? generalBlend<TargetKind::xrgb> : generalBlend<TargetKind::argb>;
    } else if (target == D3DFMT_R5G6B5) {
        // Even a plain copy takes the general path here, since the fast kernels are asked for only
        // with 32-bit targets. Any other format leaves `blend` unassigned although the params are
        // filled.
        choice.blend = generalBlend<TargetKind::rgb565>;
    }
    return choice;
}

}  // namespace vexil::d3d::raster
