#pragma once
// Mirrors a fixed public interface: names, shapes and values are its own; change only to follow it.
// The D3DX 8.1 utility calls the kit uses: the sprite, texture loading from file bytes and
// surface saving. Shapes and values are those of the documented D3DX 8.1 library.

#include <vexil/d3d/device.h>

using FLOAT = float;

struct D3DXVECTOR2 {
    D3DXVECTOR2() = default;
    D3DXVECTOR2(FLOAT xValue, FLOAT yValue) : x(xValue), y(yValue) {}
    FLOAT x = 0.0f;
    FLOAT y = 0.0f;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

enum D3DXIMAGE_FILEFORMAT : std::uint32_t {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;

constexpr DWORD D3DX_FILTER_NONE = 1u << 0;
constexpr DWORD D3DX_FILTER_POINT = 2u << 0;
constexpr DWORD D3DX_FILTER_LINEAR = 3u << 0;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4u << 0;
constexpr DWORD D3DX_FILTER_BOX = 5u << 0;
constexpr DWORD D3DX_FILTER_MIRROR_U = 1u << 16;
constexpr DWORD D3DX_FILTER_MIRROR_V = 2u << 16;
constexpr DWORD D3DX_FILTER_MIRROR_W = 4u << 16;
constexpr DWORD D3DX_FILTER_MIRROR = 7u << 16;
constexpr DWORD D3DX_FILTER_DITHER = 8u << 16;

// D3DX result codes share Direct3D's facility.
constexpr HRESULT D3DXERR_INVALIDDATA = makeD3DError(2905);

// Draws textures as screen-aligned quads through its device with the device's blend states.
class ID3DXSprite : public vexil::d3d::Unknown {
public:
    virtual HRESULT GetDevice(IDirect3DDevice8** ppDevice) = 0;
    // Sets ordinary alpha blending (SRCALPHA, INVSRCALPHA, enabled) on the device.
    virtual HRESULT Begin() = 0;
    // Draws pSrcRect of the texture (nullptr: all of it), scaled by pScaling (nullptr: 1, 1),
    // rotated by Rotation radians about pRotationCenter (given in scaled units, nullptr: 0, 0),
    // moved by pTranslation (nullptr: 0, 0), each texel multiplied by Color.
    virtual HRESULT Draw(IDirect3DTexture8* pSrcTexture, const RECT* pSrcRect, const D3DXVECTOR2* pScaling,
                         const D3DXVECTOR2* pRotationCenter, FLOAT Rotation, const D3DXVECTOR2* pTranslation,
                         D3DCOLOR Color) = 0;
    virtual HRESULT End() = 0;
};

HRESULT D3DXCreateSprite(IDirect3DDevice8* pDevice, ID3DXSprite** ppSprite);

// Reads a picture from file bytes into a new texture. Width, Height and Format 0, D3DX_DEFAULT
// or D3DFMT_UNKNOWN take them from the data; the picture is stored unscaled from texel (0, 0) in
// a single level. A non-zero ColorKey turns texels of exactly that opaque colour into 0x00000000.
// On failure *ppTexture is nullptr.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* pDevice, const void* pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                            D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                            IDirect3DTexture8** ppTexture);

// Writes pSrcRect of the surface (nullptr: all of it) as a 24-bit Windows bitmap. Only
// D3DXIFF_BMP is written. The file is replaced only when the new one is complete.
HRESULT D3DXSaveSurfaceToFileA(const char* pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, IDirect3DSurface8* pSrcSurface,
                               const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect);
