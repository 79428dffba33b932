/*
 * Turns one picture of an image list into a Direct3D texture and draws tiles of it, or the whole
 * image, through the list's sprite. BuildTexture() makes the texture from the picture's file
 * bytes, while AdoptTexture() takes one made elsewhere; both fetch the device and sprite, fill in
 * missing tile sizes and record the image size. DrawEx() relies on all of these and draws nothing
 * until they are there. ReleaseResources() drops the three references but keeps the tile and
 * colour settings, so the item can be built again.
 */
#include <vexil/kit/VexilImageList.h>

#include <vexil/app/color.h>
#include <vexil/kit/VexilScreen.h>

#include "kit_messages.h"
#include "pack_color.h"

#include <numbers>

namespace vexil::kit {

namespace {

constexpr char textureFailedMessage[] = "Error creating texture";

}  // namespace

TImageListItem::TImageListItem(app::TCollection* collection)
    : TCollectionItem(collection), picture_(std::make_unique<bitmap::TPicture>())
{
}

TImageListItem::~TImageListItem()
{
    // The explicit resets fix the release order whatever the order of the members: device, sprite,
    // then texture.
    device_.reset();
    sprite_.reset();
    picture_.reset();
    texture_.reset();
}

TVexilImageList* TImageListItem::imageList() const
{
    auto* owned = dynamic_cast<app::TOwnedCollection*>(Collection());
    return owned ? dynamic_cast<TVexilImageList*>(owned->Owner()) : nullptr;
}

void TImageListItem::SetTileHeight(std::int32_t value)
{
    // Zero is resolved now, against the current picture. A negative value is stored as it is and
    // replaced at the next build by defaultTiles().
    tileHeight_ = value == 0 ? picture_->Height() : value;
}

void TImageListItem::SetTileWidth(std::int32_t value)
{
    tileWidth_ = value == 0 ? picture_->Width() : value;
}

void TImageListItem::takeReferences()
{
    TVexilImageList* list = imageList();
    TVexilScreen* screen = list ? list->VexilScreen() : nullptr;
    // Without a list or screen these become null, and DrawEx() then returns early.
    device_ = d3d::ComPtr<IDirect3DDevice8>::share(screen ? screen->Device() : nullptr);
    sprite_ = d3d::ComPtr<ID3DXSprite>::share(list ? list->Sprite() : nullptr);
}

void TImageListItem::defaultTiles()
{
    if (tileHeight_ <= 0)
        tileHeight_ = picture_->Height();
    if (tileWidth_ <= 0)
        tileWidth_ = picture_->Width();
}

void TImageListItem::recordImageSize()
{
    // An empty dimension is recorded as 1, so after a build neither size is 0.
    imageHeight_ = picture_->Height() == 0 ? 1 : picture_->Height();
    imageWidth_ = picture_->Width() == 0 ? 1 : picture_->Width();
}

D3DCOLOR TImageListItem::ColorKey() const
{
    // The transparent colour as an opaque Direct3D colour; 0 is no colour key.
    return transparent_ ? app::Color(std::uint32_t(transparentColor_)).toD3D(0xFF) : 0;
}

void TImageListItem::BuildTexture()
{
    if (picture_->Empty())
        return;

    takeReferences();
    // The picture's own file image: the texture loader reads it like a file.
    const std::span<const std::uint8_t> stream = picture_->FileImage();
    defaultTiles();

    texture_.reset();
    // Stays in place when there is no device, so that case takes the same error path as a failed
    // call.
    HRESULT result = D3DERR_INVALIDCALL;
    // A device comes only through an image list, so the item has one here.
    if (device_)
        result = imageList()->direct3d().D3DXCreateTextureFromFileInMemoryEx(
            device_.get(), stream.data(), static_cast<UINT>(stream.size()), 0, 0, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
            D3DX_FILTER_NONE, D3DX_FILTER_NONE, ColorKey(), nullptr, nullptr, texture_.put());
    if (FAILED(result)) {
        texture_.reset();
        showKitError(textureFailedMessage + name_);
        terminateApplication();
    }

    // Reached after a failure too, because terminateApplication() only asks for the end and
    // returns.
    recordImageSize();
}

void TImageListItem::AdoptTexture(const bitmap::TPicture& picture, d3d::ComPtr<IDirect3DTexture8> texture)
{
    picture_->Assign(picture);
    if (picture_->Empty())
        return;
    takeReferences();
    defaultTiles();
    texture_ = std::move(texture);
    recordImageSize();
}

void TImageListItem::ReleaseResources()
{
    texture_.reset();
    sprite_.reset();
    device_.reset();
}

// Tiles are numbered row by row from the top left. With an image 100 wide and tiles of 30 x 30
// there are 3 columns, so pattern 4 is column 1 of row 1: {30, 30, 60, 60}. The row is not checked
// against the image height.
RECT TImageListItem::GetPatternRect(std::int32_t Pattern, std::int32_t TileWidth, std::int32_t TileHeight) const
{
    // A tile width of 0 has no columns (instead of dividing by zero).
    const std::int64_t columns = TileWidth == 0 ? 0 : std::int64_t(imageWidth_) / TileWidth;
    std::int64_t left = 0;
    std::int64_t top = 0;
    // A tile wider than the image gives 0 columns and a negative width 0 or fewer; the rectangle
    // then starts at the origin.
    if (columns > 0) {
        left = (Pattern % columns) * TileWidth;
        top = (Pattern / columns) * TileHeight;
    }
    // Coordinates wrap to 32 bits for absurd patterns rather than overflow.
    auto to32 = [](std::int64_t value) { return static_cast<LONG>(static_cast<std::uint32_t>(value)); };
    return RECT{to32(left), to32(top), to32(left + TileWidth), to32(top + TileHeight)};
}

void TImageListItem::Draw(std::int32_t X, std::int32_t Y, std::int32_t Pattern)
{
    DrawEx(X, Y, 0, 0.5f, 0.5f, 0, 0, 255, 255, 255, 255, false, Pattern);
}

void TImageListItem::DrawEx(std::int32_t X, std::int32_t Y, float Angle, float CenterX, float CenterY, float ScaleX,
                            float ScaleY, int R, int G, int B, int A, bool Additive, std::int32_t Pattern)
{
    // The tile sizes must be positive even for pattern -1, which draws the whole image.
    if (!texture_ || !sprite_ || !device_ || tileWidth_ < 1 || tileHeight_ < 1)
        return;

    const float rotation = static_cast<float>(-(double(Angle) * std::numbers::pi / 180.0));
    if (Additive) {
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    } else {
        // Needed on each plain draw, since an earlier additive draw leaves the factor at
        // D3DBLEND_ONE.
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    const D3DCOLOR color = packColor(R, G, B, A);
    const D3DXVECTOR2 translation(static_cast<float>(X), static_cast<float>(Y));
    // Only two zeros mean "unscaled"; scales of 2 and 0 are passed on as they are.
    const bool scaled = !(ScaleX == 0.0f && ScaleY == 0.0f);
    const D3DXVECTOR2 scaling(ScaleX, ScaleY);

    const float tileW = static_cast<float>(tileWidth_);
    const float tileH = static_cast<float>(tileHeight_);
    // The centre is in scaled pixels. A scaled draw measures it from the tile, even for pattern
    // -1: tile 64 x 64, scale 2 x 3 and centre 0.5, 0.25 give (64, 48). Unscaled, pattern -1 uses
    // the image: 256 x 64 gives (128, 16).
    D3DXVECTOR2 center;
    if (scaled)
        center = D3DXVECTOR2(tileW * ScaleX * CenterX, tileH * ScaleY * CenterY);
    else if (Pattern == -1)
        center = D3DXVECTOR2(static_cast<float>(imageWidth_) * CenterX, static_cast<float>(imageHeight_) * CenterY);
    else
        center = D3DXVECTOR2(tileW * CenterX, tileH * CenterY);

    if (Pattern == -1) {
        sprite_->Draw(texture_.get(), nullptr, scaled ? &scaling : nullptr, &center, rotation, &translation, color);
    } else {
        const RECT source = GetPatternRect(Pattern, tileWidth_, tileHeight_);
        sprite_->Draw(texture_.get(), &source, scaled ? &scaling : nullptr, &center, rotation, &translation, color);
    }
}

}  // namespace vexil::kit
