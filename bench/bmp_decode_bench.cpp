// Decoding a 2048 x 2048 BMP into A8R8G8B8 texels: our decoder against QImage (converted to
// ARGB32) and SDL2 (SDL_LoadBMP_RW plus SDL_ConvertSurfaceFormat to ARGB8888).

#include "vexil/bitmap/picture.h"

#include <QByteArray>
#include <QImage>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int side = 2048;

void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// 24 bits: plain bottom-up BGR. 32 bits: bit fields with an alpha mask in a 108-byte header.
std::vector<std::uint8_t> makeBmp(int bits)
{
    const std::uint32_t headerSize = bits == 24 ? 40 : 108;
    const std::uint32_t stride = (side * bits / 8 + 3) / 4 * 4;
    const std::uint32_t offset = 14 + headerSize;
    std::vector<std::uint8_t> file = {'B', 'M'};
    put32(file, offset + stride * side);
    put32(file, 0);
    put32(file, offset);
    put32(file, headerSize);
    put32(file, side);
    put32(file, side);
    put16(file, 1);
    put16(file, static_cast<std::uint32_t>(bits));
    put32(file, bits == 24 ? 0 : 3);
    put32(file, stride * side);
    put32(file, 2835);
    put32(file, 2835);
    put32(file, 0);
    put32(file, 0);
    if (bits == 32) {
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
            put32(file, mask);
        }
        file.resize(offset, 0);
    }
    std::uint32_t seed = 12345;
    for (std::uint32_t i = 0; i < stride * side; ++i) {
        seed = seed * 1664525 + 1013904223;
        file.push_back(static_cast<std::uint8_t>(seed >> 24));
    }
    return file;
}

const std::vector<std::uint8_t>& bmpFile(int bits)
{
    static const std::vector<std::uint8_t> bmp24 = makeBmp(24);
    static const std::vector<std::uint8_t> bmp32 = makeBmp(32);
    return bits == 24 ? bmp24 : bmp32;
}

void countPixels(benchmark::State& state)
{
    state.counters["Mpix/s"] = benchmark::Counter(side * side / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void decodeOurs(benchmark::State& state, int bits)
{
    const auto& file = bmpFile(bits);
    for (auto _ : state) {
        vexil::bitmap::DecodeResult result = vexil::bitmap::decodeBmp(file);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(result.value.pixels.data());
    }
    countPixels(state);
}

void decodeQImage(benchmark::State& state, int bits)
{
    const auto& file = bmpFile(bits);
    for (auto _ : state) {
        QImage image =
            QImage::fromData(file.data(), static_cast<int>(file.size()), "BMP").convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            state.SkipWithError("QImage could not read the file");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    countPixels(state);
}

void decodeSdl2(benchmark::State& state, int bits)
{
    const auto& file = bmpFile(bits);
    for (auto _ : state) {
        SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
        if (loaded == nullptr) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        if (converted == nullptr) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        benchmark::DoNotOptimize(converted->pixels);
        SDL_FreeSurface(converted);
    }
    countPixels(state);
}

// "<case>/<library>", so that the peer-ratio table sets each peer beside ours.
void registerAll()
{
    for (const auto& [caseName, bits] :
         {std::pair{"decode_24bit_2048", 24}, std::pair{"decode_32bit_alpha_2048", 32}}) {
        const std::string name = caseName;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), decodeOurs, bits)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/qimage").c_str(), decodeQImage, bits)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/sdl2").c_str(), decodeSdl2, bits)->Unit(benchmark::kMillisecond);
    }
}

const bool registered = (registerAll(), true);

}  // namespace
