#pragma once

// The image list: pictures turned into textures, drawn whole or one tile (pattern) at a time
// through one sprite. Tiles are numbered row by row from the top-left, from 0; -1 stands for the
// whole picture.

#include <vexil/app/collection.h>
#include <vexil/app/component.h>
#include <vexil/bitmap/tpicture.h>
#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/device.h>
#include <vexil/d3d/direct3d_api.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vexil::kit {

class TVexilScreen;
class TVexilImageList;

// A platform colour value: red in the lowest byte, then green, then blue.
using TColor = std::int32_t;

class TImageListItem : public app::TCollectionItem {
public:
    explicit TImageListItem(app::TCollection* collection);
    // Releases Device and Sprite, frees the picture, then releases Texture.
    ~TImageListItem() override;
    std::string GetDisplayName() const override { return name_; }

    // Published properties. No setter rebuilds the texture: call BuildTexture.
    const std::string& Name() const { return name_; }
    void SetName(std::string value) { name_ = std::move(value); }
    bitmap::TPicture& Picture() { return *picture_; }
    const bitmap::TPicture& Picture() const { return *picture_; }
    // Copies the given picture into the item's own one.
    void SetPicture(const bitmap::TPicture& value) { picture_->Assign(value); }
    std::int32_t TileHeight() const { return tileHeight_; }
    // 0 takes the height of the picture's graphic; negative values are kept.
    void SetTileHeight(std::int32_t value);
    std::int32_t TileWidth() const { return tileWidth_; }
    void SetTileWidth(std::int32_t value);
    TColor TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(TColor value) { transparentColor_ = value; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value) { transparent_ = value; }

    ID3DXSprite* Sprite() const { return sprite_.get(); }
    IDirect3DDevice8* Device() const { return device_.get(); }
    IDirect3DTexture8* Texture() const { return texture_.get(); }
    // The picture's size at the last BuildTexture, at least 1.
    std::int32_t ImageHeight() const { return imageHeight_; }
    std::int32_t ImageWidth() const { return imageWidth_; }

    // (Re)builds Texture from the picture with the current colour key, and takes new references
    // to the screen's device and the image list's sprite. Nothing happens without a graphic.
    void BuildTexture();
    // BuildTexture with the decode already done elsewhere (a TextureJob on a worker thread):
    // takes `picture` as Picture and `texture` as Texture, then does what BuildTexture does after
    // its decode. The texture must hold the picture with the current colour key.
    void AdoptTexture(const bitmap::TPicture& picture, d3d::ComPtr<IDirect3DTexture8> texture);
    // The colour key BuildTexture uses: the transparent colour as an opaque Direct3D colour while
    // Transparent, else 0 (none).
    D3DCOLOR ColorKey() const;
    // Releases Texture, Sprite and Device, in this order.
    void ReleaseResources();

    // The source rectangle of a pattern. Never fails: patterns beyond the tiles get the
    // rectangle the numbering rule gives (below the last full row), and a tile wider than the
    // picture gives (0, 0, TileWidth, TileHeight).
    RECT GetPatternRect(std::int32_t Pattern, std::int32_t TileWidth, std::int32_t TileHeight) const;

    // Draws one pattern unscaled, unrotated, unmodulated with its top-left corner at (X, Y).
    void Draw(std::int32_t X, std::int32_t Y, std::int32_t Pattern);
    // Angle in degrees about the centre (fractions of the drawn size); scaling counts as absent
    // when ScaleX and ScaleY are both 0; R, G, B, A modulate; Additive blends additively.
    // Draws nothing without a texture or a sprite, or with a tile size below 1.
    void DrawEx(std::int32_t X, std::int32_t Y, float Angle, float CenterX, float CenterY, float ScaleX, float ScaleY,
                int R, int G, int B, int A, bool Additive, std::int32_t Pattern);

private:
    TVexilImageList* imageList() const;
    // BuildTexture's steps around the decode.
    void takeReferences();
    void defaultTiles();
    void recordImageSize();

    std::string name_;
    d3d::ComPtr<ID3DXSprite> sprite_;
    d3d::ComPtr<IDirect3DDevice8> device_;
    d3d::ComPtr<IDirect3DTexture8> texture_;
    std::unique_ptr<bitmap::TPicture> picture_;
    std::int32_t imageHeight_ = 0;
    std::int32_t imageWidth_ = 0;
    std::int32_t tileHeight_ = 0;
    std::int32_t tileWidth_ = 0;
    TColor transparentColor_ = 0;
    bool transparent_ = false;
};

// The image list's items, owned by the image list.
class TImageListCollection : public app::TOwnedCollection {
public:
    explicit TImageListCollection(QObject* owner) : TOwnedCollection(owner) {}

    TImageListItem* Add() { return static_cast<TImageListItem*>(TOwnedCollection::Add()); }
    TImageListItem* Items(int index) const { return static_cast<TImageListItem*>(GetItem(index)); }
    void Update(app::TCollectionItem* item) override { TOwnedCollection::Update(item); }

protected:
    app::TCollectionItem* CreateItem() override { return new TImageListItem(this); }
};

class TVexilImageList : public app::TComponent {
public:
    // The sprite and the textures come from `direct3d`, which must outlive the image list.
    TVexilImageList(QObject* owner, d3d::Direct3DApi& direct3d);
    // Frees the items, then releases the sprite.
    ~TVexilImageList() override;

    TImageListCollection& ImageList() { return *imageList_; }
    const TImageListCollection& ImageList() const { return *imageList_; }
    // Replaces the items with copies of the given collection's items.
    void SetImageList(const TImageListCollection& value);
    // Named, not owned: the textures and the sprite belong to this screen's device.
    TVexilScreen* VexilScreen() const { return screen_; }
    void SetVexilScreen(TVexilScreen* value) { screen_ = value; }
    ID3DXSprite* Sprite() const { return sprite_.get(); }
    d3d::Direct3DApi& direct3d() const { return direct3d_; }

    // Finalize, then a new sprite for the screen's device, then BuildTexture for every item.
    // Follows a successful TVexilScreen::Initialize.
    void Initialize();
    // Drops every Direct3D object; the pictures, tile sizes and colours stay.
    void Finalize();
    // Every item drawing of a frame lies between the two.
    HRESULT BeginDraw();
    HRESULT EndDraw();

private:
    d3d::Direct3DApi& direct3d_;
    std::unique_ptr<TImageListCollection> imageList_;
    TVexilScreen* screen_ = nullptr;
    d3d::ComPtr<ID3DXSprite> sprite_;
};

}  // namespace vexil::kit
