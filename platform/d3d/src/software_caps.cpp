#include "software_caps.h"

namespace vexil::d3d {

D3DCAPS8 softwareDeviceCaps(UINT adapterOrdinal)
{
    // Sprite blending computes src * factor + dest * factor per channel with every factor.
    constexpr DWORD blendFactors = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                                   D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA |
                                   D3DPBLENDCAPS_DESTALPHA | D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR |
                                   D3DPBLENDCAPS_INVDESTCOLOR | D3DPBLENDCAPS_SRCALPHASAT;
    // The "both" factors are source factors that set the destination factor themselves; as a
    // destination factor they mean nothing.
    constexpr DWORD bothFactors = D3DPBLENDCAPS_BOTHSRCALPHA | D3DPBLENDCAPS_BOTHINVSRCALPHA;

    D3DCAPS8 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = adapterOrdinal;

    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
    // All resources live in ordinary memory.
    caps.DevCaps = D3DDEVCAPS_TEXTURESYSTEMMEMORY;

    caps.SrcBlendCaps = blendFactors | bothFactors;
    caps.DestBlendCaps = blendFactors;

    // Any width and height up to the limit, with an alpha channel; no power-of-two or square rule.
    caps.TextureCaps = D3DPTEXTURECAPS_ALPHA;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                             D3DPTFILTERCAPS_MAGFLINEAR;
    // Sampling never reads outside the source rectangle: edge texels repeat.
    caps.TextureAddressCaps = D3DPTADDRESSCAPS_CLAMP;

    // One texture stage with one texture: the sprite multiplies each texel by its colour, which
    // with opaque white leaves the texel as it is.
    caps.TextureOpCaps = D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_MODULATE;
    caps.MaxTextureBlendStages = 1;
    caps.MaxSimultaneousTextures = 1;

    // Sides up to the limit; the texel count limit decides which side pairs fit.
    caps.MaxTextureWidth = softwareMaxTextureSize;
    caps.MaxTextureHeight = softwareMaxTextureSize;
    caps.MaxTextureAspectRatio = softwareMaxTextureSize;
    return caps;
}

}  // namespace vexil::d3d
