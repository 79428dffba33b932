/*
 * Keeps one D3DX sprite for the whole list and takes the items through build and release.
 * Initialize drops the old objects, creates the sprite on the screen's device and then has each
 * item build its texture, in that order because items take a reference to the sprite as they
 * build. BeginDraw and EndDraw bracket the drawing and return D3DERR_INVALIDCALL while there is no
 * sprite.
 */
#include <vexil/kit/VexilImageList.h>

#include <vexil/kit/VexilScreen.h>

#include "kit_messages.h"

namespace vexil::kit {

namespace {

constexpr char spriteFailedMessage[] = "Error creating Sprite";

}  // namespace

TVexilImageList::TVexilImageList(QObject* owner, d3d::Direct3DApi& direct3d)
    : TComponent(owner), direct3d_(direct3d), imageList_(std::make_unique<TImageListCollection>(this))
{
}

TVexilImageList::~TVexilImageList()
{
    imageList_.reset();
    sprite_.reset();
}

void TVexilImageList::SetImageList(const TImageListCollection& value)
{
    // Copying from itself would clear the source before the loop reads it.
    if (&value == imageList_.get())
        return;
    imageList_->Clear();
    for (int i = 0; i < value.Count(); ++i) {
        const TImageListItem& source = *value.Items(i);
        TImageListItem& copy = *imageList_->Add();
        copy.SetName(source.Name());
        copy.SetPicture(source.Picture());
        copy.SetTileHeight(source.TileHeight());
        copy.SetTileWidth(source.TileWidth());
        copy.SetTransparentColor(source.TransparentColor());
        copy.SetTransparent(source.Transparent());
    }
}

void TVexilImageList::Initialize()
{
    Finalize();
    IDirect3DDevice8* device = screen_ ? screen_->Device() : nullptr;
    // Stays a failure without a screen or device, so that case is reported like a failed creation.
    HRESULT result = D3DERR_INVALIDCALL;
    if (device)
        result = direct3d_.D3DXCreateSprite(device, sprite_.put());
    if (FAILED(result)) {
        sprite_.reset();
        showKitError(spriteFailedMessage);
    }
    for (int i = 0; i < imageList_->Count(); ++i)
        imageList_->Items(i)->BuildTexture();
}

void TVexilImageList::Finalize()
{
    for (int i = 0; i < imageList_->Count(); ++i)
        imageList_->Items(i)->ReleaseResources();
    sprite_.reset();
}

HRESULT TVexilImageList::BeginDraw()
{
    return sprite_ ? sprite_->Begin() : D3DERR_INVALIDCALL;
}

HRESULT TVexilImageList::EndDraw()
{
    return sprite_ ? sprite_->End() : D3DERR_INVALIDCALL;
}

}  // namespace vexil::kit
