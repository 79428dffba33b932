// The texture job's messages: what the texture call says reaches the error box in the job's words.

#include <vexil/kit/texture_job.h>

#include "kit_test_support.h"
#include <vexil/testing/bmp_builder.h>

#include <string>

namespace {

// Supplies the job that each case below runs, built from the fixture's world so that the texture
// call's outcome can be scripted.
class TextureJobTest : public kittest::KitFixture {
protected:
    // A 12 x 6 sheet, and a device from the fake world for the job.
    vexil::kit::TextureJob job()
    {
        vexil::kit::TextureJob made;
        made.fileName = "sheet.bmp";
        made.picture.LoadFromBytes(vexil::testing::makeBmp(12, 6, [](int, int) { return 0x102030u; }), "sheet.bmp");
        made.direct3d = &direct3d;
        vexil::d3d::ComPtr<IDirect3D8> d3d = vexil::d3d::ComPtr<IDirect3D8>::adopt(direct3d.Direct3DCreate8(0));
        D3DPRESENT_PARAMETERS params{};
        params.Windowed = TRUE;
        // EXPECT is used because GoogleTest's fatal ASSERT macros only compile in functions that
        // return void, and this one returns the job.
        EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, made.device.put()), D3D_OK);
        return made;
    }
};

// The first two rows differ only in the reason: a given reason is quoted, an empty one is replaced
// by stock words. Running out of memory ignores the reason and names the picture's size. A
// successful call still fails the job when its size disagrees with the header, as with 12 x 5
// against 12 x 6.
TEST_F(TextureJobTest, TheTextureCallsFailureIsWordedWithItsReason)
{
    struct Case {
        HRESULT code;
        std::string reason;
        UINT width, height;  // what the call reports on success
        std::string message;
    };
    // clang-format off
    const Case cases[] = {
        {D3DXERR_INVALIDDATA, "The pixels end early", 0, 0, "Cannot load the picture \"sheet.bmp\": The pixels end early"},
        {D3DXERR_INVALIDDATA, "", 0, 0, "Cannot load the picture \"sheet.bmp\": it cannot be decoded"},
        {E_OUTOFMEMORY, "Not enough memory for the texture.", 0, 0, "Not enough memory to load sheet.bmp (12 \u00D7 6)"},
        {D3D_OK, "", 12, 5, "Cannot load the picture \"sheet.bmp\": its header gives 12 x 6 pixels, its data 12 x 5"},
        {D3D_OK, "", 12, 6, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // All four fields are written in every round, so nothing scripted for one case reaches the
        // next.
        world.watchedTextureResult = c.code;
        world.watchedTextureReason = c.reason;
        world.watchedWidth = c.width;
        world.watchedHeight = c.height;
        vexil::bitmap::DecodeControl control;
        const vexil::kit::TextureJobResult result = vexil::kit::runTextureJob(job(), control);
        EXPECT_EQ(result.error, c.message);
        EXPECT_EQ(bool(result.texture), c.message.empty()) << "a texture only without an error";
        EXPECT_FALSE(result.cancelled);
    }
}

}  // namespace
