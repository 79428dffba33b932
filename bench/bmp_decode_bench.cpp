// Decoding a 2048 x 2048 BMP into A8R8G8B8 texels: our decoder against QImage (converted to
// ARGB32) and SDL2 (SDL_LoadBMP_RW plus SDL_ConvertSurfaceFormat to ARGB8888). And an 8192 x 8192
// sheet, RLE8 and 24-bit, decoded into texels that are already mapped, against the floor of one
// memset of the same 256 MiB: the decode should run near the speed of writing its pixels.

#include "bands.h"
#include "peer_ratio_reporter.h"
#include "vexil/bitmap/picture.h"

#include <QByteArray>
#include <QImage>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Registration happens during static initialisation, and the benchmark bodies run later, from
// main. Each body fetches its input from a function-local static before its timed loop, so a file
// is synthesised in memory on first use and its cost stays out of the figures. The small cases let
// each library allocate its own result, while the big ones write into a single shared texel
// buffer. Fixed seeds make the inputs the same on every run. A failed decode marks its benchmark
// as skipped and leaves the loop at once.
constexpr int side = 2048;

// Appends the low 16 bits in little-endian order, as BMP stores them: 0x1234 becomes 0x34, 0x12.
// Higher bits are dropped by the casts.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, so that the four bytes come out little-endian on any host.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// 24 bits: plain bottom-up BGR. 32 bits: bit fields with an alpha mask in a 108-byte header.
std::vector<std::uint8_t> makeBmp(int bits)
{
    const std::uint32_t headerSize = bits == 24 ? 40 : 108;
    // BMP rows are padded to a multiple of four bytes. At this side nothing is added: 2048 * 24 /
    // 8 is 6144 and 2048 * 32 / 8 is 8192, but the rounding keeps the formula right for other
    // sides.
    const std::uint32_t stride = (side * bits / 8 + 3) / 4 * 4;
    // The pixels start after the 14-byte file header and the info header: at 54 for 24 bits, at
    // 122 for 32.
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
    // Compression 0 is plain RGB; 3 is bit fields, which makes readers take the channel layout
    // from the masks written below.
    put32(file, bits == 24 ? 0 : 3);
    put32(file, stride * side);
    put32(file, 2835);
    put32(file, 2835);
    put32(file, 0);
    put32(file, 0);
    if (bits == 32) {
        // Red, green, blue, alpha is the order the header prescribes. They describe a
        // little-endian A8R8G8B8 texel.
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
            put32(file, mask);
        }
        // The masks end at byte 70 and the pixels are announced at 122, so the other 52 bytes of
        // the 108-byte header are filled with zeros.
        file.resize(offset, 0);
    }
    std::uint32_t seed = 12345;
    for (std::uint32_t i = 0; i < stride * side; ++i) {
        // The unsigned product wraps modulo 2^32, which the generator relies on. The top byte is
        // taken because the low bits of such a generator repeat after short periods.
        seed = seed * 1664525 + 1013904223;
        file.push_back(static_cast<std::uint8_t>(seed >> 24));
    }
    return file;
}

// The first call builds both files, whichever depth it asks for. Anything other than 24 gets the
// 32-bit file.
const std::vector<std::uint8_t>& bmpFile(int bits)
{
    static const std::vector<std::uint8_t> bmp24 = makeBmp(24);
    static const std::vector<std::uint8_t> bmp32 = makeBmp(32);
    return bits == 24 ? bmp24 : bmp32;
}

void countPixels(benchmark::State& state)
{
    // The value is per iteration, about 4.19 million pixels; the flag makes the library multiply
    // it by the iterations and divide by the elapsed time.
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
        // The conversion belongs to the timed work, so that the result has the same texel layout
        // as ours. Converting a null image gives a null image, so the one check below covers a
        // failed read as well.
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
        // The final 1 hands the stream to SDL, which closes it whether or not the load succeeds.
        SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
        if (loaded == nullptr) {
            state.SkipWithError(SDL_GetError());
            break;
        }
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        // Freed before the conversion is checked, so that neither outcome leaks the loaded
        // surface.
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

constexpr int bigSide = 8192;

std::vector<std::uint8_t> bigHeader(int bits, std::uint32_t compression, std::uint32_t dataSize,
                                    std::uint32_t paletteSize)
{
    // Each palette entry takes four bytes: with 256 entries the data starts at 1078, with none at
    // 54.
    const std::uint32_t offset = 14 + 40 + 4 * paletteSize;
    std::vector<std::uint8_t> file = {'B', 'M'};
    put32(file, offset + dataSize);
    put32(file, 0);
    put32(file, offset);
    put32(file, 40);
    put32(file, bigSide);
    put32(file, bigSide);
    put16(file, 1);
    put16(file, static_cast<std::uint32_t>(bits));
    put32(file, compression);
    put32(file, dataSize);
    put32(file, 2835);
    put32(file, 2835);
    put32(file, paletteSize);
    put32(file, 0);
    for (std::uint32_t i = 0; i < paletteSize; ++i) {
        // Entries are stored blue, green, red, reserved: index 2 gives 6, 4, 2, 0.
        put32(file, i * 0x010203u);
    }
    return file;
}

// A sprite sheet's kind of RLE8: runs of 16 to 255 pixels between absolute runs of 16 to 64.
std::vector<std::uint8_t> makeBigRle8()
{
    std::vector<std::uint8_t> codes;
    std::uint32_t seed = 777;
    auto next = [&] {
        seed = seed * 1664525 + 1013904223;
        return seed >> 16;
    };
    for (int row = 0; row < bigSide; ++row) {
        int left = bigSide;
        bool absolute = false;
        while (left > 0) {
            if (absolute) {
                // Capping by what is left makes each row end at exactly 8192 pixels, so the last
                // piece of a row may be shorter than 16.
                const int count = std::min(left, static_cast<int>(16 + next() % 49));
                // After a zero byte, the values 0, 1 and 2 are escapes (end of line, end of
                // bitmap, delta), so one or two leftover pixels can't be an absolute run and are
                // written as an encoded run instead.
                if (count < 3) {
                    codes.insert(codes.end(), {static_cast<std::uint8_t>(count), 7});
                } else {
                    codes.insert(codes.end(), {0, static_cast<std::uint8_t>(count)});
                    for (int i = 0; i < count; ++i) {
                        codes.push_back(static_cast<std::uint8_t>(next()));
                    }
                    // Absolute runs are padded to an even length: 17 pixels take 2 + 17 + 1 = 20
                    // bytes. Without the zero, a reader would take the following codes one byte
                    // out of step.
                    if (count % 2 != 0) {
                        codes.push_back(0);
                    }
                }
                left -= count;
            } else {
                // At most 16 + 239 = 255, the longest run one count byte can hold.
                const int count = std::min(left, static_cast<int>(16 + next() % 240));
                codes.insert(codes.end(), {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(next())});
                left -= count;
            }
            absolute = !absolute;
        }
        codes.insert(codes.end(), {0, 0});
    }
    codes.insert(codes.end(), {0, 1});
    // The header records the data size, so it can only be made once the codes are complete.
    std::vector<std::uint8_t> file = bigHeader(8, 1, static_cast<std::uint32_t>(codes.size()), 256);
    file.insert(file.end(), codes.begin(), codes.end());
    return file;
}

std::vector<std::uint8_t> makeBig24()
{
    // 24576 bytes, already a multiple of four, so the rows need no padding.
    const std::uint32_t stride = bigSide * 3;
    std::vector<std::uint8_t> file = bigHeader(24, 0, stride * bigSide, 0);
    std::uint32_t seed = 4242;
    file.reserve(file.size() + std::size_t{stride} * bigSide);
    for (std::uint32_t i = 0; i < stride * bigSide; ++i) {
        seed = seed * 1664525 + 1013904223;
        file.push_back(static_cast<std::uint8_t>(seed >> 24));
    }
    return file;
}

const std::vector<std::uint8_t>& bigFile(bool rle)
{
    static const std::vector<std::uint8_t> rle8 = makeBigRle8();
    static const std::vector<std::uint8_t> rgb24 = makeBig24();
    return rle ? rle8 : rgb24;
}

// The texels, mapped once, so that both sides measure writing and not page faults.
std::vector<std::uint32_t>& bigTexels()
{
    // Filling with a value writes to every page here, before the timed loops that use the buffer.
    static std::vector<std::uint32_t> texels(std::size_t{bigSide} * bigSide, 1);
    return texels;
}

void countBigPixels(benchmark::State& state)
{
    state.counters["Mpix/s"] =
        benchmark::Counter(double(bigSide) * bigSide / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void decodeBigOurs(benchmark::State& state, bool rle)
{
    const auto& file = bigFile(rle);
    auto& texels = bigTexels();
    for (auto _ : state) {
        // The callback gives the decoder the shared buffer to write into. It ignores the
        // dimensions it is passed because both big files are 8192 square, exactly what the buffer
        // holds.
        const vexil::Result<void> decoded = vexil::bitmap::decodePictureInto(file, {}, 0xFFFF00FF, [&](int, int) {
            return vexil::Result<vexil::bitmap::PixelRows>::success({texels.data(), bigSide});
        });
        if (!decoded.ok) {
            state.SkipWithError(decoded.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(texels.data());
        // Together with the line above, this makes the compiler treat the texels as read, so the
        // writes can't be dropped as dead.
        benchmark::ClobberMemory();
    }
    countBigPixels(state);
}

// Depends on no input file, so the same body serves as the floor for both the RLE8 and the 24-bit
// case.
void fillBigMemset(benchmark::State& state)
{
    auto& texels = bigTexels();
    for (auto _ : state) {
        std::memset(texels.data(), 0x5A, texels.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(texels.data());
        benchmark::ClobberMemory();
    }
    countBigPixels(state);
}

// "<case>/<library>", so that the peer-ratio table sets each peer beside ours.
void registerAll()
{
    // Wall time throughout: a big picture is decoded in bands on several threads, whose time the
    // calling thread's processor time would leave out.
    for (const auto& [caseName, bits] :
         {std::pair{"decode_24bit_2048", 24}, std::pair{"decode_32bit_alpha_2048", 32}}) {
        const std::string name = caseName;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), decodeOurs, bits)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((name + "/qimage").c_str(), decodeQImage, bits)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((name + "/sdl2").c_str(), decodeSdl2, bits)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // The peers decode on one thread, ours in as many bands as the decoder takes for the
        // picture: beside each ratio, the same per thread of ours.
        const int threads = vexil::bitmap::detail::bandCount(std::int64_t{side} * side, std::int64_t{1} << 22);
        for (const char* peer : {"qimage", "sdl2"})
            vexil::bench::setPerThread(name, peer, threads, std::string(peer) + "_per_thread");
    }
    // Ours against the floor: a ratio of 0.5 is "within 2x of one memset". On several threads,
    // the figures spread widely: more repetitions.
    for (const auto& [caseName, rle] : {std::pair{"decode_rle8_8192", true}, std::pair{"decode_24bit_8192", false}}) {
        const std::string name = caseName;
        vexil::bench::repeatMore(benchmark::RegisterBenchmark((name + "/ours").c_str(), decodeBigOurs, rle))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        vexil::bench::repeatMore(benchmark::RegisterBenchmark((name + "/memset").c_str(), fillBigMemset))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        vexil::bench::setGoal(name, 0.5);
    }
}

// Initialising this constant is what calls registerAll, before main starts; the comma expression
// only supplies a value to store.
const bool registered = (registerAll(), true);

}  // namespace
