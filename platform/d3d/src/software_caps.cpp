#include "software_caps.h"

namespace vexil::d3d {

D3DCAPS8 softwareDeviceCaps(UINT adapterOrdinal)
{
    // Sprite blending computes src * factor + dest * factor per channel with every factor.
    constexpr DWORD blendFactors =
        D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR | D3DPBLENDCAPS_INVSRCCOLOR |
        D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
        D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR | D3DPBLENDCAPS_INVDESTCOLOR |
        D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BOTHSRCALPHA | D3DPBLENDCAPS_BOTHINVSRCALPHA;

    D3DCAPS8 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = adapterOrdinal;

    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
    // All resources live in ordinary memory.
    caps.DevCaps = D3DDEVCAPS_TEXTURESYSTEMMEMORY;

    caps.SrcBlendCaps = blendFactors;
    caps.DestBlendCaps = blendFactors;

    // Any width and height up to the limit, with an alpha channel; no power-of-two or square rule.
    caps.TextureCaps = D3DPTEXTURECAPS_ALPHA;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                             D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    // Sampling never reads outside the source rectangle: edge texels repeat.
    caps.TextureAddressCaps = D3DPTADDRESSCAPS_CLAMP;

    caps.MaxTextureWidth = softwareMaxTextureSize;
    caps.MaxTextureHeight = softwareMaxTextureSize;
    caps.MaxTextureAspectRatio = softwareMaxTextureSize;
    return caps;
}

}  // namespace vexil::d3d
