#pragma once

// Drawing one sprite: a rectangle of a texture, scaled, rotated about a centre and moved, into a
// render target, clipped to it.

#include "../pixel_buffer.h"
#include "blend.h"

namespace vexil::d3d::raster {

enum class Sampling { bilinear, point };

struct SpriteGeometry {
    RECT source{};  // texels of the texture; a part that lies off the texture is not drawn
    float scaleX = 1.0f, scaleY = 1.0f;
    float centreX = 0.0f, centreY = 0.0f;  // rotation centre, in scaled units from the sprite's top-left
    float rotation = 0.0f;                 // radians; positive turns x towards y
    float translateX = 0.0f, translateY = 0.0f;
    Sampling sampling = Sampling::bilinear;
};

// A texel of the source maps to the target as d = R(S p - c) + c + t. Pixel and texel centres lie
// at +0.5; a target pixel is drawn when its centre maps into the source rectangle. Unscaled,
// unrotated draws at whole-pixel positions copy texels; all others sample inside the source
// rectangle, bilinearly or (Sampling::point) from the texel the pixel centre lands in, so that an
// integer scale makes every texel an exact square. Returns false, drawing nothing, for values that are not finite.
bool drawSprite(PixelBuffer& target, const PixelBuffer& texture, const SpriteGeometry& geometry,
                const BlendChoice& blend);

}  // namespace vexil::d3d::raster
