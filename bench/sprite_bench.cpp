// Destination megapixels per second of the device's clear and sprite draws, against pixman and
// SDL2's software renderer doing the same work on the same pixels. The blends without a colour
// are also held against pixman on an A8R8G8B8 target, where its fast paths for them are (on
// X8R8G8B8 it has none), and the turned draw against pixman clipped to the pixels the turned
// sprite covers (unclipped it composites the whole bounding box). A clear of a 4K target is also
// held against memset, which writes past the cache at the speed of memory.

#include "peer_ratio_reporter.h"
#include "windowed_device.h"

#include <vexil/bitmap/large_buffer.h>
#include <vexil/d3d/d3dx8.h>
#include <vexil/d3d/present_target.h>
#include <vexil/testing/headless_present_target.h>

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using vexil::d3d::ComPtr;

constexpr int kWidth = 640, kHeight = 480;          // clear and unscaled draws
// At 1.5 times and 30 degrees the tile's bounding box is 384 * (0.866 + 0.5), about 525 pixels a
// side: too tall for 480 rows, but within 600.
constexpr int kWideWidth = 800, kWideHeight = 600;  // the turned draw fits whole
constexpr int kTile = 256;
constexpr float kScale = 1.5f;
constexpr double kDegrees = 30.0;
// The modulating colour: alpha 200, and red, green, blue that change every channel.
constexpr std::uint8_t kA = 200, kR = 255, kG = 180, kB = 120;
// Works out to 0xC8FFB478. Each part is widened to D3DCOLOR before its shift, since 200 << 24
// would overflow an int.
constexpr D3DCOLOR kColor = D3DCOLOR(kA) << 24 | D3DCOLOR(kR) << 16 | D3DCOLOR(kG) << 8 | kB;

enum class Blend { over, add };
// The colour cases modulate by kColor; the plain ones draw the texels as they are (white), as the
// viewer does.
enum class Tint { colour, none };

// A sprite with alpha over its whole range, in no regular blocks.
std::vector<std::uint32_t> spriteTexels()
{
    std::vector<std::uint32_t> texels(std::size_t(kTile) * kTile);
    // The fixed start value gives every scene the same texels, so the libraries blend identical
    // pictures. The unsigned arithmetic wraps, which is well defined.
    std::uint32_t state = 12345;
    for (auto& texel : texels) {
        state = state * 1664525u + 1013904223u;
        texel = state;
    }
    return texels;
}

double unscaledPixels()
{
    return double(kTile) * kTile;
}

// Turning keeps the area, so this is 384 * 384 = 147456 pixels. The empty corners of the bounding
// box are not counted, whichever library visits them.
double turnedPixels()
{
    return double(kTile) * kScale * kTile * kScale;
}

// Call it after the timing loop, when iterations() is the full count. The total is in millions and
// kIsRate divides it by the measured time: a 640 x 480 clear adds 0.3072 per iteration. The
// reporter finds the counter by this exact name.
void countPixels(benchmark::State& state, double perIteration)
{
    state.counters["Mpix/s"] =
        benchmark::Counter(perIteration * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// --- ours -------------------------------------------------------------------------------------

struct OurScene {
    // Declared first, so that it is destroyed last: the device is made on this window, and the
    // sprite and texture come from the device.
    vexil::testing::HeadlessPresentTarget window;
    ComPtr<IDirect3DDevice8> device;
    ComPtr<ID3DXSprite> sprite;
    ComPtr<IDirect3DTexture8> texture;

    OurScene(int width, int height) : window({width, height})
    {
        device = vexil::bench::windowedDevice(&window, width, height);
        D3DXCreateSprite(device.get(), sprite.put());
        device->CreateTexture(kTile, kTile, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, texture.put());
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, 0);
        const auto texels = spriteTexels();
        // Copied row by row, because Pitch is the device's choice and may be more than the 1024
        // bytes of a tile row.
        for (int y = 0; y < kTile; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, texels.data() + y * kTile,
                        kTile * 4);
        texture->UnlockRect(0);
        // The same starting colour as the pixman and SDL2 targets.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF306090u, 1.0f, 0);
    }

    void draw(Blend blend, const D3DXVECTOR2* scaling, D3DXVECTOR2 centre, float rotation, D3DXVECTOR2 position,
              Tint tint = Tint::colour)
    {
        sprite->Begin();
        if (blend == Blend::add) {
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        }
        sprite->Draw(texture.get(), nullptr, scaling, &centre, rotation, &position,
                     tint == Tint::colour ? kColor : 0xFFFFFFFFu);
        sprite->End();
    }
};

// Every clear here changes every pixel: two colours in turn. (Ours writes only the pixels that
// change, so clearing again to the same colour would cost a read and no writes.)
constexpr std::uint32_t kClearColors[2] = {0xFF102030u, 0xFF203040u};

void oursClear(benchmark::State& state, int width, int height)
{
    OurScene scene(width, height);
    // The index flips before use, so the first clear takes colour 1 and the next colour 0. The two
    // colours differ in red, green and blue.
    int turn = 0;
    for (auto _ : state)
        scene.device->Clear(0, nullptr, D3DCLEAR_TARGET, kClearColors[turn ^= 1], 1.0f, 0);
    countPixels(state, double(width) * height);
}

void oursUnscaled(benchmark::State& state, Blend blend, Tint tint)
{
    OurScene scene(kWidth, kHeight);
    for (auto _ : state)
        scene.draw(blend, nullptr, {0, 0}, 0.0f, {100, 100}, tint);
    countPixels(state, unscaledPixels());
}

void oursTurned(benchmark::State& state)
{
    OurScene scene(kWideWidth, kWideHeight);
    const D3DXVECTOR2 scaling{kScale, kScale};
    // Half the scaled tile, 192 pixels. It serves as the turning centre, in scaled pixels, and is
    // taken off the position: 400 - 192 = 208 and 300 - 192 = 108 put the middle of the tile at
    // the middle of the target.
    const float half = kTile * kScale / 2;
    const float rotation = float(kDegrees * std::numbers::pi / 180.0);
    for (auto _ : state)
        scene.draw(Blend::over, &scaling, {half, half}, rotation, {kWideWidth / 2 - half, kWideHeight / 2 - half});
    countPixels(state, turnedPixels());
}

// --- pixman -----------------------------------------------------------------------------------

// The target's format: X8R8G8B8 as our back buffer is, or A8R8G8B8, where pixman is fastest.
enum class PixmanTarget { xrgb, argb };

struct PixmanScene {
    // The pixman images point into these two vectors, so neither may be resized while the images
    // live. The destructor releases the images first, as members are destroyed after its body.
    std::vector<std::uint32_t> targetPixels;
    std::vector<std::uint32_t> spritePixels;  // premultiplied, as pixman wants
    pixman_image_t* target = nullptr;
    pixman_image_t* sprite = nullptr;
    pixman_image_t* mask = nullptr;
    int width, height;

    PixmanScene(int w, int h, PixmanTarget format = PixmanTarget::xrgb)
        : targetPixels(std::size_t(w) * h, 0xFF306090u), width(w), height(h)
    {
        target = pixman_image_create_bits(format == PixmanTarget::xrgb ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8, w, h,
                                          targetPixels.data(), w * 4);
        spritePixels = spriteTexels();
        for (auto& p : spritePixels) {
            const std::uint32_t a = p >> 24;
            auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            p = a << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
        }
        sprite = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTile, kTile, spritePixels.data(), kTile * 4);
        // A solid mask modulates by its alpha (pixman's fast paths take no per-channel colour).
        const pixman_color_t color = {std::uint16_t(kA * 257), std::uint16_t(kA * 257), std::uint16_t(kA * 257),
                                      std::uint16_t(kA * 257)};
        mask = pixman_image_create_solid_fill(&color);
    }
    ~PixmanScene()
    {
        pixman_image_unref(mask);
        pixman_image_unref(sprite);
        pixman_image_unref(target);
    }
};

void pixmanClear(benchmark::State& state, int width, int height)
{
    PixmanScene scene(width, height);
    int turn = 0;
    // pixman_fill takes its stride in 32-bit words, hence width, whereas pixman_image_create_bits
    // takes bytes, hence w * 4.
    for (auto _ : state)
        pixman_fill(scene.targetPixels.data(), width, 32, 0, 0, width, height, kClearColors[turn ^= 1]);
    countPixels(state, double(width) * height);
}

// memset of the same bytes, two values in turn, into the kind of memory our back buffer has
// (page-aligned, in huge pages where the system offers them).
void memsetClear(benchmark::State& state, int width, int height)
{
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    const auto pixels = vexil::bitmap::LargeBuffer::allocate(bytes, vexil::bitmap::LargeBuffer::Contents::zeroed);
    if (!pixels) {
        state.SkipWithError("no memory for the target");
        return;
    }
    int turn = 0;
    for (auto _ : state) {
        std::memset(pixels.data(), int(kClearColors[turn ^= 1] & 0xFF), bytes);
        benchmark::ClobberMemory();
    }
    countPixels(state, double(width) * height);
}

void pixmanUnscaled(benchmark::State& state, Blend blend, Tint tint, PixmanTarget format)
{
    PixmanScene scene(kWidth, kHeight, format);
    const pixman_op_t op = blend == Blend::over ? PIXMAN_OP_OVER : PIXMAN_OP_ADD;
    pixman_image_t* mask = tint == Tint::colour ? scene.mask : nullptr;
    for (auto _ : state)
        pixman_image_composite32(op, scene.sprite, mask, scene.target, 0, 0, 0, 0, 100, 100, kTile, kTile);
    countPixels(state, unscaledPixels());
}

// The target pixels whose centres the turned sprite covers, one box a row.
pixman_region32_t coveredRegion(double angle)
{
    const double half = kTile * kScale / 2, cx = kWideWidth / 2.0, cy = kWideHeight / 2.0;
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<pixman_box32_t> rows;
    for (int y = 0; y < kWideHeight; ++y) {
        int first = kWideWidth, last = -1;
        for (int x = 0; x < kWideWidth; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            // Turned back into the sprite's axes.
            const double u = c * dx + s * dy, v = -s * dx + c * dy;
            if (std::abs(u) < half && std::abs(v) < half) {
                first = std::min(first, x);
                last = x;
            }
        }
        if (last >= first)
            rows.push_back({first, y, last + 1, y + 1});
    }
    pixman_region32_t region;
    pixman_region32_init_rects(&region, rows.data(), int(rows.size()));
    return region;
}

enum class Clip { boundingBox, covered };

void pixmanTurned(benchmark::State& state, Clip clip)
{
    PixmanScene scene(kWideWidth, kWideHeight);
    // Target to source: translate the target centre to the origin, turn back, unscale, and move
    // to the sprite's centre.
    const double angle = kDegrees * std::numbers::pi / 180.0;
    pixman_f_transform forward;
    pixman_f_transform_init_identity(&forward);
    pixman_f_transform_translate(&forward, nullptr, -kTile / 2.0, -kTile / 2.0);
    pixman_f_transform_scale(&forward, nullptr, kScale, kScale);
    pixman_f_transform_rotate(&forward, nullptr, std::cos(angle), std::sin(angle));
    pixman_f_transform_translate(&forward, nullptr, kWideWidth / 2.0, kWideHeight / 2.0);
    pixman_f_transform inverse;
    pixman_f_transform_invert(&inverse, &forward);
    pixman_transform transform;
    pixman_transform_from_pixman_f_transform(&transform, &inverse);
    pixman_image_set_transform(scene.sprite, &transform);
    pixman_image_set_filter(scene.sprite, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(scene.sprite, PIXMAN_REPEAT_NONE);
    // The turned sprite's bounding box.
    const double extent = kTile * kScale * (std::abs(std::cos(angle)) + std::abs(std::sin(angle)));
    const int x = int(std::floor(kWideWidth / 2.0 - extent / 2)), y = int(std::floor(kWideHeight / 2.0 - extent / 2));
    const int size = int(std::ceil(extent)) + 1;
    pixman_region32_t covered = coveredRegion(angle);
    if (clip == Clip::covered) {
        // Both sides are counted by the sprite's area: the region must be that many pixels.
        int count = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&covered, &count);
        double area = 0;
        for (int i = 0; i < count; ++i)
            area += double(boxes[i].x2 - boxes[i].x1) * double(boxes[i].y2 - boxes[i].y1);
        if (std::abs(area - turnedPixels()) > 0.01 * turnedPixels()) {
            state.SkipWithError("the covered region is not the turned sprite's area");
            pixman_region32_fini(&covered);
            return;
        }
        pixman_image_set_clip_region32(scene.target, &covered);
    }
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, scene.sprite, scene.mask, scene.target, x, y, 0, 0, x, y, size, size);
    pixman_region32_fini(&covered);
    countPixels(state, turnedPixels());
}

// --- SDL2 software renderer -------------------------------------------------------------------

struct SdlScene {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    SdlScene(int width, int height, Blend blend)
    {
        // SDL reads this hint when a texture is created, so it has to be set before
        // SDL_CreateTexture.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kTile, kTile);
        const auto texels = spriteTexels();
        SDL_UpdateTexture(texture, nullptr, texels.data(), kTile * 4);
        // Both modes multiply the source by its alpha themselves, so the texels go in as they are,
        // not premultiplied as for pixman.
        SDL_SetTextureBlendMode(texture, blend == Blend::over ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_ADD);
        SDL_SetTextureColorMod(texture, kR, kG, kB);
        SDL_SetTextureAlphaMod(texture, kA);
        SDL_SetRenderDrawColor(renderer, 0x30, 0x60, 0x90, 0xFF);
        SDL_RenderClear(renderer);
        // SDL may queue drawing commands until a flush. Flushing here keeps the setup out of the
        // first timed iteration, and the flush in each timing loop makes it measure drawing, not
        // queueing.
        SDL_RenderFlush(renderer);
    }
    ~SdlScene()
    {
        // The order matters: the renderer takes its remaining textures with it when destroyed, and
        // it draws into the surface, which must therefore go last.
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

void sdlClear(benchmark::State& state)
{
    SdlScene scene(kWidth, kHeight, Blend::over);
    int turn = 0;
    for (auto _ : state) {
        const std::uint32_t color = kClearColors[turn ^= 1];
        // The casts keep the low 8 bits of each shift: 0xFF203040 gives 0x20, 0x30 and 0x40.
        SDL_SetRenderDrawColor(scene.renderer, Uint8(color >> 16), Uint8(color >> 8), Uint8(color), 0xFF);
        SDL_RenderClear(scene.renderer);
        SDL_RenderFlush(scene.renderer);
    }
    countPixels(state, double(kWidth) * kHeight);
}

void sdlUnscaled(benchmark::State& state, Blend blend)
{
    SdlScene scene(kWidth, kHeight, blend);
    const SDL_Rect target{100, 100, kTile, kTile};
    for (auto _ : state) {
        SDL_RenderCopy(scene.renderer, scene.texture, nullptr, &target);
        SDL_RenderFlush(scene.renderer);
    }
    countPixels(state, unscaledPixels());
}

void sdlTurned(benchmark::State& state)
{
    SdlScene scene(kWideWidth, kWideHeight, Blend::over);
    const int size = int(kTile * kScale);
    // The 384 pixel square starts at (208, 108), the same place as in our turned draw. The null
    // centre below turns it about its own middle, and SDL takes the angle in degrees, not radians.
    const SDL_Rect target{kWideWidth / 2 - size / 2, kWideHeight / 2 - size / 2, size, size};
    for (auto _ : state) {
        SDL_RenderCopyEx(scene.renderer, scene.texture, nullptr, &target, kDegrees, nullptr, SDL_FLIP_NONE);
        SDL_RenderFlush(scene.renderer);
    }
    countPixels(state, turnedPixels());
}

// --- cases ------------------------------------------------------------------------------------

void registerAll()
{
    benchmark::RegisterBenchmark("clear_640x480/ours", oursClear, kWidth, kHeight);
    benchmark::RegisterBenchmark("clear_640x480/pixman", pixmanClear, kWidth, kHeight);
    benchmark::RegisterBenchmark("clear_640x480/sdl2", sdlClear);
    benchmark::RegisterBenchmark("clear_1920x1080/ours", oursClear, 1920, 1080);
    benchmark::RegisterBenchmark("clear_1920x1080/pixman", pixmanClear, 1920, 1080);
    benchmark::RegisterBenchmark("clear_3840x2160/ours", oursClear, 3840, 2160);
    benchmark::RegisterBenchmark("clear_3840x2160/pixman", pixmanClear, 3840, 2160);
    benchmark::RegisterBenchmark("clear_3840x2160/memset", memsetClear, 3840, 2160);
    // A clear that changes every pixel is held to pixman's fill at the two smaller sizes, and at
    // 4K, past the cache, to memset.
    for (const char* clear : {"clear_640x480", "clear_1920x1080"})
        vexil::bench::setGoal(clear, 1.0, "pixman");
    vexil::bench::setGoal("clear_3840x2160", 0.9, "memset");
    for (const auto& [name, blend] :
         {std::pair{"alpha_256_colour", Blend::over}, std::pair{"add_256_colour", Blend::add}}) {
        const std::string caseName = name;
        benchmark::RegisterBenchmark((caseName + "/ours").c_str(), oursUnscaled, blend, Tint::colour);
        benchmark::RegisterBenchmark((caseName + "/pixman").c_str(), pixmanUnscaled, blend, Tint::colour,
                                     PixmanTarget::xrgb);
        benchmark::RegisterBenchmark((caseName + "/sdl2").c_str(), sdlUnscaled, blend);
        // The goal for processors without AVX2 (VEXIL_NO_AVX2=1 runs the same loops); with it,
        // the loops are about twice as fast.
        vexil::bench::setGoal(caseName, 1.0, "pixman");
    }
    for (const auto& [name, blend] : {std::pair{"alpha_256", Blend::over}, std::pair{"add_256", Blend::add}}) {
        const std::string caseName = name;
        benchmark::RegisterBenchmark((caseName + "/ours").c_str(), oursUnscaled, blend, Tint::none);
        benchmark::RegisterBenchmark((caseName + "/pixman").c_str(), pixmanUnscaled, blend, Tint::none,
                                     PixmanTarget::xrgb);
        benchmark::RegisterBenchmark((caseName + "/pixman_argb").c_str(), pixmanUnscaled, blend, Tint::none,
                                     PixmanTarget::argb);
    }
    benchmark::RegisterBenchmark("turn30_scale1.5_bilinear/ours", oursTurned);
    benchmark::RegisterBenchmark("turn30_scale1.5_bilinear/pixman", pixmanTurned, Clip::boundingBox);
    benchmark::RegisterBenchmark("turn30_scale1.5_bilinear/covered", pixmanTurned, Clip::covered);
    benchmark::RegisterBenchmark("turn30_scale1.5_bilinear/sdl2", sdlTurned);
}

// Initialising this constant registers the cases before main starts; the comma expression only
// supplies a value to store.
const bool registered = (registerAll(), true);

}  // namespace
