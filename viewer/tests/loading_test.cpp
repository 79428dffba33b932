// Loading on the worker thread: the window keeps drawing the old sheet while a big one decodes, a
// cancel half-way keeps the old one and frees the new one's memory, and files that are hostile
// or cannot be loaded are refused at once with their reason.

#include "sheet_loader.h"
#include "viewer_fixture.h"

#include <vexil/d3d/direct3d_api.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

using namespace viewertest;
using vexil::testing::Bytes;

namespace {

class LoadingTest : public ViewerFixture {
protected:
    std::string writeBytes(const std::string& name, const Bytes& bytes)
    {
        const auto path = scratch / name;
        vexil::testing::writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return path.string();
    }

    // A run-length encoded sheet of side x side pixels, every pixel written: rows of green runs
    // of 255 pixels, the last of each row shorter.
    std::string runLengthSheet(int side)
    {
        Bytes codes;
        for (int row = 0; row < side; ++row) {
            for (int left = side; left > 0; left -= 255)
                codes.insert(codes.end(), {std::uint8_t(std::min(left, 255)), 1});
            codes.insert(codes.end(), {0, 0});
        }
        codes.insert(codes.end(), {0, 1});
        return writeBytes("big.bmp", vexil::testing::buildBmp({.width = side,
                                                               .height = side,
                                                               .bitCount = 8,
                                                               .compression = 1,
                                                               .palette = {0xFF00FF, 0x00FF00},
                                                               .pixels = codes}));
    }

    // Runs the event loop and the timer's ticks until the load ends or `until` says stop;
    // returns the ticks drawn meanwhile.
    int driveWhileLoading(const std::function<bool()>& until = [] { return false; })
    {
        int ticks = 0;
        while (form->Loader().busy() && !until()) {
            // About the pace of the timer at 100 frames per second.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            QCoreApplication::processEvents();
            tick();
            ++ticks;
        }
        return ticks;
    }
};

TEST_F(LoadingTest, ABigSheetLoadsWhileTheWindowDrawsAndACancelHalfWayKeepsTheOldSheet)
{
    constexpr int side = 16384;  // 2^28 pixels, a 1 GiB texture
    const std::string big = runLengthSheet(side);
    startOnFourTiles(4);
    tick();
    const std::string four = ui().Edit1->text().toStdString();

    open.queue(big);
    ui().Button1->click();
    ASSERT_TRUE(form->Loader().busy()) << "the click returns before the sheet is decoded";
    EXPECT_EQ(ui().Edit1->text().toStdString(), big) << "the path shows already";
    QElapsedTimer loading;
    loading.start();
    const int ticks = driveWhileLoading([&] {
        // Until the new sheet is there, every frame drawn is the old one.
        EXPECT_EQ(shown(6, 5), 0xFF0000u);
        return false;
    });
    std::printf("the 2^28-pixel sheet loaded in %lld ms, %d frames drawn meanwhile\n",
                static_cast<long long>(loading.elapsed()), ticks);
    EXPECT_GT(ticks, 0) << "the window drew frames while the sheet decoded";
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_EQ(ui().SpinEdit1->value(), side);
    EXPECT_EQ(ui().SpinEdit2->value(), side);
    tick();
    EXPECT_EQ(shown(6, 5), 0x00FF00u);

    // The four-tile sheet again, then the big one, cancelled half-way.
    open.queue(four);
    ui().Button1->click();
    form->WaitForLoad();
    const long live = vexil::d3d::Unknown::liveObjects();
    auto* item = form->VexilImageList().ImageList().Items(0);
    open.queue(big);
    ui().Button1->click();
    driveWhileLoading([&] { return form->Loader().permille() >= 100; });
    ASSERT_TRUE(form->Loader().busy()) << "still decoding when cancelled";
    form->Loader().cancel();
    QElapsedTimer stopping;
    stopping.start();
    form->WaitForLoad();
    std::printf("the cancelled decode stopped after %lld ms\n", static_cast<long long>(stopping.elapsed()));
    EXPECT_TRUE(messages->shown().empty()) << "a cancel is no error";
    EXPECT_EQ(form->VexilImageList().ImageList().Items(0), item) << "the old sheet stays";
    EXPECT_EQ(ui().Edit1->text().toStdString(), four) << "and so does its path";
    EXPECT_EQ(ui().SpinEdit1->value(), 32);
    EXPECT_EQ(vexil::d3d::Unknown::liveObjects(), live) << "the half-made texture is gone";
    tick();
    EXPECT_EQ(shown(6, 5), 0xFF0000u);
}

// Hostile or unreadable files: refused at once with their reason, the old sheet stays on show.
TEST_F(LoadingTest, FilesThatCannotBeSheetsAreRefusedAtOnceWithTheirReason)
{
    startOnFourTiles(4);
    const std::string four = ui().Edit1->text().toStdString();
    auto* item = form->VexilImageList().ImageList().Items(0);
    const std::string fifo = (scratch / "pipe.bmp").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string file;
        std::string reason;
    } cases[] = {
        {fifo, "it is a named pipe, not a file"},
        {writeBytes("bomb.bmp",
                    vexil::testing::buildBmp(
                        {.width = 16384, .height = 16384, .bitCount = 8, .compression = 1, .pixels = {0, 1}})),
         "the file describes only 0 of the picture's 268435456 pixels"},
        {writeBytes("jpeg.bmp", vexil::testing::buildBmp({.width = 8,
                                                          .height = 8,
                                                          .bitCount = 24,
                                                          .compression = 4,
                                                          .pixels = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}})),
         "JPEG-compressed BMP files are not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        messages->clear();
        open.queue(c.file);
        ui().Button1->click();
        form->WaitForLoad();
        ASSERT_EQ(messages->shown().size(), 1u);
        EXPECT_EQ(messages->shown()[0].text, "Cannot load the picture \"" + c.file + "\": " + c.reason);
        EXPECT_EQ(form->VexilImageList().ImageList().Items(0), item) << "the old sheet stays";
        tick();
        EXPECT_EQ(shown(6, 5), 0xFF0000u);
    }
    EXPECT_FALSE(vexil::app::Application::instance().terminated());
}

// Memory that runs out while the texture is made: the sheet's size in the message, never a
// bare allocation error, and the old sheet stays.
TEST_F(LoadingTest, OutOfMemoryNamesTheSheetAndItsSizeAndKeepsTheOldSheet)
{
    // The software device, except that the worker's texture runs out of memory once armed.
    struct NoMemory : vexil::d3d::Direct3DApi {
        vexil::d3d::Direct3DApi& real = vexil::d3d::softwareDirect3D();
        bool armed = false;
        IDirect3D8* Direct3DCreate8(UINT sdk) override { return real.Direct3DCreate8(sdk); }
        HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite) override
        {
            return real.D3DXCreateSprite(device, sprite);
        }
        HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                                    UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                                    D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR key,
                                                    D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                                    IDirect3DTexture8** texture) override
        {
            return real.D3DXCreateTextureFromFileInMemoryEx(device, data, size, width, height, levels, usage, format,
                                                            pool, filter, mipFilter, key, info, palette, texture);
        }
        vexil::d3d::FileTextureResult CreateTextureFromFileWatched(IDirect3DDevice8* device, const void* data,
                                                                   UINT size, D3DCOLOR key,
                                                                   vexil::bitmap::DecodeControl* control) override
        {
            if (!armed)
                return real.CreateTextureFromFileWatched(device, data, size, key, control);
            return vexil::d3d::FileTextureResult::failure({E_OUTOFMEMORY, {}});
        }
        HRESULT D3DXSaveSurfaceToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface8* surface,
                                       const PALETTEENTRY* palette, const RECT* rect) override
        {
            return real.D3DXSaveSurfaceToFileA(file, format, surface, palette, rect);
        }
        BOOL GetClientRect(HWND window, RECT* rect) override { return real.GetClientRect(window, rect); }
        BOOL ClientToScreen(HWND window, POINT* point) override { return real.ClientToScreen(window, point); }
    } noMemory;
    recreateWith(noMemory);
    startOnFourTiles(4);
    auto* item = form->VexilImageList().ImageList().Items(0);
    noMemory.armed = true;
    const std::string big = writeSheet("wide.bmp", 20, 10, [](int, int) { return 0x123456u; });
    open.queue(big);
    ui().Button1->click();
    form->WaitForLoad();
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text, "Not enough memory to load " + big + " (20 \u00D7 10)");
    EXPECT_EQ(form->VexilImageList().ImageList().Items(0), item);
    EXPECT_NE(item->Texture(), nullptr);
    form.reset();  // before the Direct3D it was made with
}

// The transparency switched while a sheet loads: the sheet arrives with the key now asked for.
TEST_F(LoadingTest, AKeyChangedDuringTheLoadReachesTheLoadedSheet)
{
    startOnFourTiles(4);
    open.queue(fourTileSheet());
    ui().Button1->click();
    ui().CheckBox1->click();  // off, while the sheet loads
    form->WaitForLoad();      // the load, then the rebuild it starts
    EXPECT_FALSE(form->VexilImageList().ImageList().Items(0)->Transparent());
    tick();
    EXPECT_EQ(shown(5, 5), magenta) << "not keyed";
}

}  // namespace
