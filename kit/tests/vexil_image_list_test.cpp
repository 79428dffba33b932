/*
 * Checks an image list and its items against a fake Direct3D world: how tiles are numbered, what a
 * texture build asks for, what reaches the sprite when an item is drawn, and in which order
 * references are released. The fixture initialises a small screen, attaches a list to it and
 * empties the log, so a test sees only the calls it causes itself. Tests then add items, let the
 * list's Initialize build the sprite and textures, and compare what the world recorded. Switches
 * on the world, such as failTexture, have to be set before the Initialize they are meant to break.
 */
#include <vexil/kit/VexilImageList.h>
#include <vexil/kit/VexilScreen.h>

#include "kit_test_support.h"
#include <vexil/testing/bmp_builder.h>

#include <vexil/testing/row_name.h>

#include <numbers>

using vexil::kit::TImageListItem;
using vexil::kit::TVexilImageList;
using vexil::kit::TVexilScreen;
using Strings = std::vector<std::string>;

namespace {

using vexil::testing::PrintTo;

vexil::bitmap::TPicture picture(int width, int height)
{
    vexil::bitmap::TPicture result;
    // The colour follows from the position, so the pixels are not all alike: (0, 0) gives 0 and
    // (2, 1) gives 15.
    result.LoadFromBytes(vexil::testing::makeBmp(width, height, [](int x, int y) { return std::uint32_t(x * 7 + y); }),
                         "fixture.bmp");
    return result;
}

class ImageListTest : public kittest::KitFixture {
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        screen = std::make_unique<TVexilScreen>(nullptr, direct3d);
        screen->SetWidth(64);
        screen->SetHeight(64);
        screen->SetWindowHandle(reinterpret_cast<HWND>(std::uintptr_t{0x1000}));
        ASSERT_TRUE(screen->Initialize());
        list = std::make_unique<TVexilImageList>(nullptr, direct3d);
        list->SetVexilScreen(screen.get());
        // Drops the screen's start-up calls, since some tests compare the complete list of calls.
        world.log.clear();
    }
    void TearDown() override
    {
        // Both are destroyed here and not left to the member destructors, because the live count
        // is read before those would run. A test may have reset the list already; resetting an
        // empty pointer does nothing.
        list.reset();
        screen.reset();
        EXPECT_EQ(liveSinceSetUp(), 0) << "every counted object is gone";
        KitFixture::TearDown();
    }

    // An item of a w x h picture with the given tiles, built on an initialised list.
    TImageListItem& sheet(int width, int height, int tileWidth, int tileHeight)
    {
        // The picture goes in before the tile sizes, because a tile width of 0 takes the picture's
        // width at the moment it is set. Clearing the log at the end removes the build's calls,
        // but world.textures still holds the record of the build.
        TImageListItem& item = *list->ImageList().Add();
        item.SetName("Sheet");
        item.SetPicture(picture(width, height));
        item.SetTileWidth(tileWidth);
        item.SetTileHeight(tileHeight);
        list->Initialize();
        world.log.clear();
        return item;
    }

    std::unique_ptr<TVexilScreen> screen;
    std::unique_ptr<TVexilImageList> list;
};

struct RectRow {
    const char* name;
    int width, height, tileWidth, tileHeight, pattern;
    RECT expected;
};

class PatternRect : public ImageListTest, public ::testing::WithParamInterface<RectRow> {};

// Tiles are numbered row by row, and only whole tiles count as columns. A picture 100 wide with
// tiles of 30 has 3 columns, so pattern 4 lies in column 4 % 3 = 1 and row 4 / 3 = 1, which gives
// (30, 30) to (60, 60).
TEST_P(PatternRect, FollowsTheNumberingRule)
{
    const RectRow& row = GetParam();
    // The item's own tile is 1 x 1 and differs from most rows, so the expected rectangles can only
    // come from the sizes passed to GetPatternRect.
    TImageListItem& item = sheet(row.width, row.height, 1, 1);
    const RECT r = item.GetPatternRect(row.pattern, row.tileWidth, row.tileHeight);
    EXPECT_EQ(r.left, row.expected.left);
    EXPECT_EQ(r.top, row.expected.top);
    EXPECT_EQ(r.right, row.expected.right);
    EXPECT_EQ(r.bottom, row.expected.bottom);
}

// Patterns past the last tile are not clamped: pattern 9 starts at y = 90 and ends at 120, below a
// picture 100 high. Where no whole column fits, or the width is zero or negative, the rectangle
// stays at the origin with the width as given. The last row takes the largest 32-bit int,
// 2147483647, which with 100 columns is column 47 of row 21474836.
INSTANTIATE_TEST_SUITE_P(
    Rows, PatternRect,
    ::testing::Values(RectRow{"fourInARow", 256, 64, 64, 64, 2, {128, 0, 192, 64}},
                      RectRow{"remainderDropped", 100, 100, 30, 30, 4, {30, 30, 60, 60}},
                      RectRow{"lastTile", 100, 100, 30, 30, 8, {60, 60, 90, 90}},
                      RectRow{"columnsTimesRows", 100, 100, 30, 30, 9, {0, 90, 30, 120}},
                      RectRow{"beyondTheTiles", 100, 100, 30, 30, 13, {30, 120, 60, 150}},
                      RectRow{"tileWiderThanPicture", 100, 100, 128, 30, 5, {0, 0, 128, 30}},
                      RectRow{"tileWidthZero", 100, 100, 0, 30, 3, {0, 0, 0, 30}},
                      RectRow{"tileWidthNegative", 100, 100, -10, 30, 3, {0, 0, -10, 30}},
                      RectRow{"hugePattern", 100, 100, 1, 1, 2147483647, {47, 21474836, 48, 21474837}}),
    vexil::testing::RowName());

struct KeyRow {
    const char* name;
    bool transparent;
    vexil::kit::TColor color;
    D3DCOLOR key;
};

class ColorKey : public ImageListTest, public ::testing::WithParamInterface<KeyRow> {};

// The property keeps red in its lowest byte while the key has it above green and blue, so the two
// outer bytes swap and an alpha of FF is added: 0x804020 becomes 0xFF204080. With transparency off
// the key is 0. Black therefore has to arrive as 0xFF000000, or it could not be told from having
// no key.
TEST_P(ColorKey, IsTheOpaqueTransparentColorOrNone)
{
    const KeyRow& row = GetParam();
    TImageListItem& item = *list->ImageList().Add();
    // Kept beside the item so that the bytes given to the texture call can be compared with the
    // picture's own file image.
    const vexil::bitmap::TPicture source = picture(3, 2);
    item.SetPicture(source);
    item.SetTransparent(row.transparent);
    item.SetTransparentColor(row.color);
    list->Initialize();
    ASSERT_EQ(world.textures.size(), 1u);
    const auto& call = world.textures[0];
    EXPECT_EQ(call.colorKey, row.key);
    // The rest of the call is the same for every key.
    const auto file = source.FileImage();
    EXPECT_EQ(call.bytes, std::vector<std::uint8_t>(file.begin(), file.end()));
    EXPECT_EQ(call.width, 0u);
    EXPECT_EQ(call.height, 0u);
    EXPECT_EQ(call.mipLevels, 0u);
    EXPECT_EQ(call.usage, 0u);
    EXPECT_EQ(call.format, D3DFMT_UNKNOWN);
    EXPECT_EQ(call.pool, D3DPOOL_MANAGED);
    EXPECT_EQ(call.filter, D3DX_FILTER_NONE);
    EXPECT_EQ(call.mipFilter, D3DX_FILTER_NONE);
    EXPECT_FALSE(call.info);
    EXPECT_FALSE(call.palette);
    EXPECT_NE(item.Texture(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Rows, ColorKey,
                         ::testing::Values(KeyRow{"off", false, 0xFF00FF, 0}, KeyRow{"red", true, 0x0000FF, 0xFFFF0000},
                                           KeyRow{"magenta", true, 0xFF00FF, 0xFFFF00FF},
                                           KeyRow{"mixed", true, 0x804020, 0xFF204080},
                                           KeyRow{"black", true, 0, 0xFF000000}),
                         vexil::testing::RowName());

// Follows the tile size through its states. A width of 0 set while there is a picture becomes 40
// at once, whereas a height of -3 stays until Initialize replaces it with the picture's 24. The
// image size is 0 before the build, which is what records it.
TEST_F(ImageListTest, BuildTextureTakesTheWholePictureAsTileAndRecordsItsSize)
{
    TImageListItem& item = *list->ImageList().Add();
    item.SetTileWidth(0);  // no graphic yet
    item.SetPicture(picture(40, 24));
    item.SetTileHeight(-3);
    EXPECT_EQ(item.TileHeight(), -3) << "negative values are stored unchanged";
    item.SetTileWidth(0);
    EXPECT_EQ(item.TileWidth(), 40) << "0 takes the graphic's width";
    EXPECT_EQ(item.ImageWidth(), 0);
    list->Initialize();
    EXPECT_EQ(item.TileHeight(), 24);
    EXPECT_EQ(item.ImageWidth(), 40);
    EXPECT_EQ(item.ImageHeight(), 24);
    EXPECT_EQ(item.Device(), screen->Device());
    EXPECT_EQ(item.Sprite(), list->Sprite());
    RECT whole = item.GetPatternRect(0, item.TileWidth(), item.TileHeight());
    EXPECT_EQ(whole.right, 40);
    EXPECT_EQ(whole.bottom, 24);
}

// An empty item is no error: the list creates its own sprite as usual, while the item gets no
// device, no size and no message box.
TEST_F(ImageListTest, AnItemWithoutAGraphicBuildsNothing)
{
    TImageListItem& item = *list->ImageList().Add();
    list->Initialize();
    EXPECT_EQ(calls(), Strings{"D3DXCreateSprite"});
    EXPECT_EQ(item.Device(), nullptr);
    EXPECT_EQ(item.ImageWidth(), 0);
    EXPECT_TRUE(errorBoxes().empty());
}

// The name follows the message text without a space, and the expected string relies on that.
// Unlike a failed sprite, a failed texture also asks the application to terminate.
TEST_F(ImageListTest, AFailedTextureIsReportedWithTheNameAndEndsTheApplication)
{
    TImageListItem& item = *list->ImageList().Add();
    item.SetName("Sheet 1");
    item.SetPicture(picture(12, 6));
    world.failTexture = true;
    list->Initialize();
    EXPECT_EQ(errorBoxes(), Strings{"Error creating textureSheet 1"});
    EXPECT_TRUE(terminateAsked());
    EXPECT_EQ(item.Texture(), nullptr);
    EXPECT_EQ(item.ImageWidth(), 12) << "the sizes are still recorded";
    EXPECT_EQ(item.ImageHeight(), 6);
}

TEST_F(ImageListTest, AFailedSpriteIsReportedOncePerInitializeAndTheItemsAreStillBuilt)
{
    // Two items, so that a box shown per item would be counted as two and not one.
    for (int i = 0; i < 2; ++i)
        list->ImageList().Add()->SetPicture(picture(4, 4));
    world.failSprite = true;
    list->Initialize();
    EXPECT_EQ(errorBoxes(), Strings{"Error creating Sprite"});
    EXPECT_FALSE(terminateAsked());
    EXPECT_EQ(list->Sprite(), nullptr);
    EXPECT_EQ(world.textures.size(), 2u);

    // Drawing without a sprite draws nothing and fails nowhere.
    EXPECT_EQ(list->BeginDraw(), D3DERR_INVALIDCALL);
    list->ImageList().Items(0)->Draw(0, 0, 0);
    EXPECT_EQ(list->EndDraw(), D3DERR_INVALIDCALL);
    EXPECT_TRUE(world.draws.empty());

    // The sprite still fails here. errorBoxes() returns everything shown since the test began, so
    // one more box makes two.
    list->Initialize();
    EXPECT_EQ(errorBoxes().size(), 2u);
}

// One call of DrawEx and the sprite draw it must lead to. When hasSource or hasScaling is false,
// the matching source or scaling value is only a filler and is not compared.
struct DrawRow {
    const char* name;
    int pattern;
    float angle, centerX, centerY, scaleX, scaleY;
    int r, g, b, a;
    bool additive;
    Strings states;
    bool hasSource;
    RECT source;
    bool hasScaling;
    D3DXVECTOR2 scaling, center;
    float rotation;
    D3DCOLOR color;
};

class DrawEx : public ImageListTest, public ::testing::WithParamInterface<DrawRow> {};

// The sheet is 256 x 64 with 64 x 64 tiles, so a centre shows which size it was taken from.
// Pattern -1 draws the whole picture: unscaled, centre 0.5 is 0.5 * 256 = 128, but with scale 2 it
// is 0.5 * 64 * 2 = 64, from the tile. Both scales at 0 mean that no scaling is passed; if just
// one is 0, as in (2, 0), the pair is passed as it is.
TEST_P(DrawEx, PassesTheSpriteTheRightDraw)
{
    const DrawRow& row = GetParam();
    TImageListItem& item = sheet(256, 64, 64, 64);
    item.DrawEx(10, 20, row.angle, row.centerX, row.centerY, row.scaleX, row.scaleY, row.r, row.g, row.b, row.a,
                row.additive, row.pattern);
    EXPECT_EQ(world.entries("SetRenderState"), row.states);
    ASSERT_EQ(world.draws.size(), 1u);
    const auto& draw = world.draws[0];
    EXPECT_EQ(draw.hasSource, row.hasSource);
    if (row.hasSource) {
        EXPECT_EQ(draw.source.left, row.source.left);
        EXPECT_EQ(draw.source.top, row.source.top);
        EXPECT_EQ(draw.source.right, row.source.right);
        EXPECT_EQ(draw.source.bottom, row.source.bottom);
    }
    EXPECT_EQ(draw.hasScaling, row.hasScaling);
    if (row.hasScaling) {
        EXPECT_FLOAT_EQ(draw.scaling.x, row.scaling.x);
        EXPECT_FLOAT_EQ(draw.scaling.y, row.scaling.y);
    }
    EXPECT_FLOAT_EQ(draw.center.x, row.center.x);
    EXPECT_FLOAT_EQ(draw.center.y, row.center.y);
    EXPECT_FLOAT_EQ(draw.rotation, row.rotation);
    EXPECT_FLOAT_EQ(draw.translation.x, 10.0f);
    EXPECT_FLOAT_EQ(draw.translation.y, 20.0f);
    EXPECT_EQ(draw.color, row.color);
}

// Both kinds of draw set state 20, to 6 here and to 2 for additive, so each overwrites what the
// other left there.
const Strings alphaBlend{"SetRenderState(20, 6)"};
const Strings additiveBlend{"SetRenderState(27, 1)", "SetRenderState(19, 5)", "SetRenderState(20, 2)"};
// DrawEx takes degrees, while the sprite gets radians with the sign reversed: 90 is expected as
// about -1.5708.
constexpr float quarterTurn = static_cast<float>(std::numbers::pi / 2);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawEx,
    ::testing::Values(
        DrawRow{"tileUnscaled", 2, 0, 0.5f, 0.5f, 0, 0, 255, 255, 255, 255, false, alphaBlend, true, {128, 0, 192, 64},
                false, {}, {32, 32}, 0.0f, 0xFFFFFFFF},
        DrawRow{"wholeUnscaledCentreFromPicture", -1, 0, 0.5f, 0.25f, 0, 0, 255, 255, 255, 255, false, alphaBlend,
                false, {}, false, {}, {128, 16}, 0.0f, 0xFFFFFFFF},
        DrawRow{"wholeScaledCentreFromTile", -1, 0, 0.5f, 0.25f, 2, 3, 255, 255, 255, 255, false, alphaBlend, false,
                {}, true, {2, 3}, {64, 48}, 0.0f, 0xFFFFFFFF},
        DrawRow{"tileScaledOneAxisZero", 1, 0, 0.5f, 0.5f, 2, 0, 255, 255, 255, 255, false, alphaBlend, true,
                {64, 0, 128, 64}, true, {2, 0}, {64, 0}, 0.0f, 0xFFFFFFFF},
        DrawRow{"additiveRotatedModulated", 3, 90, 0, 1, 0, 0, 1, 2, 3, 4, true, additiveBlend, true, {192, 0, 256, 64},
                false, {}, {0, 64}, -quarterTurn, 0x04010203}),
    vexil::testing::RowName());
// clang-format on

TEST_F(ImageListTest, DrawIsAnUnscaledOpaqueWhiteDrawOfThePattern)
{
    TImageListItem& item = sheet(256, 64, 64, 64);
    item.Draw(-5, 7, -1);
    ASSERT_EQ(world.draws.size(), 1u);
    EXPECT_FALSE(world.draws[0].hasSource);
    EXPECT_FALSE(world.draws[0].hasScaling);
    EXPECT_EQ(world.draws[0].color, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(world.draws[0].translation.x, -5.0f);
}

// An item draws only once it is built and both tile sizes are usable. The sheet helper empties the
// log but not world.draws, so the final check of the draws still covers the attempt made on the
// unbuilt item.
TEST_F(ImageListTest, ItemsThatCannotDrawDrawNothing)
{
    TImageListItem& unbuilt = *list->ImageList().Add();
    unbuilt.SetPicture(picture(8, 8));  // no BuildTexture yet
    unbuilt.Draw(0, 0, 0);

    TImageListItem& built = sheet(8, 8, 4, 4);
    built.SetTileWidth(-1);
    built.Draw(0, 0, 0);
    // The width is made valid again so that the negative height alone has to stop the draw, even
    // for the whole picture (-1).
    built.SetTileWidth(4);
    built.SetTileHeight(-2);
    built.DrawEx(0, 0, 0, 0.5f, 0.5f, 1, 1, 255, 255, 255, 255, true, -1);
    EXPECT_TRUE(world.draws.empty());
    EXPECT_TRUE(world.entries("SetRenderState").empty());
}

TEST_F(ImageListTest, ResourcesAreReleasedInOrderAndFinalizeKeepsTheSettings)
{
    TImageListItem& item = sheet(32, 16, 8, 8);
    item.SetTransparent(true);
    item.SetTransparentColor(0xFF00FF);
    item.ReleaseResources();
    EXPECT_EQ(world.entries("Release "), (Strings{"Release Texture", "Release Sprite", "Release Device"}));
    EXPECT_EQ(item.Texture(), nullptr);

    list->Initialize();
    list->Finalize();
    EXPECT_EQ(list->Sprite(), nullptr);
    EXPECT_EQ(item.Texture(), nullptr);
    EXPECT_EQ(item.TileWidth(), 8);
    // Forgets the earlier builds, so that the single entry checked next is the rebuild after
    // Finalize. Its key shows that the transparency settings survived.
    world.textures.clear();
    list->Initialize();
    ASSERT_EQ(world.textures.size(), 1u);
    EXPECT_EQ(world.textures[0].colorKey, 0xFFFF00FFu);
    EXPECT_NE(item.Texture(), nullptr);
}

// "Release Sprite" appears twice because item and list each hold a reference; the sprite is
// destroyed only when the list drops the second. The item's order here, device first, is the
// reverse of that in ReleaseResources.
TEST_F(ImageListTest, DestructionFreesTheItemsThenReleasesTheSprite)
{
    sheet(16, 16, 8, 8);
    list.reset();
    // The item lets go of device, sprite and texture; the list's sprite reference is last.
    EXPECT_EQ(world.log, (Strings{"Release Device", "Release Sprite", "Release Texture", "~Texture", "Release Sprite",
                                  "~Sprite"}));
}

// Only the texture dies with the item: the list still holds the sprite and the screen the device.
TEST_F(ImageListTest, ADeletedItemReleasesItsReferences)
{
    sheet(16, 16, 8, 8);
    list->ImageList().Delete(0);
    EXPECT_EQ(list->ImageList().Count(), 0);
    EXPECT_EQ(world.entries("~"), Strings{"~Texture"});
}

// The source list is never initialised, so the copy can rest on settings alone. The item named
// "Old" has to vanish, because the copy replaces the contents and does not append to them.
TEST_F(ImageListTest, SetImageListCopiesThePublishedSettings)
{
    TVexilImageList other(nullptr, vexil::d3d::softwareDirect3D());
    TImageListItem& source = *other.ImageList().Add();
    source.SetName("Copied");
    source.SetPicture(picture(10, 20));
    source.SetTileWidth(5);
    source.SetTileHeight(4);
    source.SetTransparent(true);
    source.SetTransparentColor(0x123456);
    list->ImageList().Add()->SetName("Old");
    list->SetImageList(other.ImageList());
    ASSERT_EQ(list->ImageList().Count(), 1);
    const TImageListItem& copy = *list->ImageList().Items(0);
    EXPECT_EQ(copy.GetDisplayName(), "Copied");
    EXPECT_EQ(copy.Picture().Width(), 10);
    EXPECT_EQ(copy.TileWidth(), 5);
    EXPECT_EQ(copy.TileHeight(), 4);
    EXPECT_TRUE(copy.Transparent());
    EXPECT_EQ(copy.TransparentColor(), 0x123456);
    EXPECT_THROW(list->ImageList().Items(1), std::out_of_range);
}

TEST_F(ImageListTest, BeginAndEndDrawFrameTheSpriteDrawing)
{
    TImageListItem& item = sheet(16, 16, 8, 8);
    list->BeginDraw();
    item.Draw(0, 0, 1);
    list->EndDraw();
    EXPECT_EQ(calls(), (Strings{"Sprite.Begin", "SetRenderState(20, 6)", "Sprite.Draw", "Sprite.End"}));
}

}  // namespace
