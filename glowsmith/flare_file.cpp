#include "flare_file.h"

#include "png_rows.h"

#include <vexil/bitmap/bmp_writer.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

namespace vexil::glowsmith {

namespace {

// A background that no grey level equals marks the outside of a sprite's circle.
constexpr std::uint32_t spriteOutsideColor = 0x000001;

struct Band {
    int first = 0;  // the picture's row at the top of the band
    int count = 0;
};

using BandWriter = std::function<Result<void>(std::uint32_t* pixels, const Band& band)>;

// Computes the picture band by band, in the order the file stores its rows (from the bottom for
// a BMP), and hands each band to `write` while the next one is computed on other threads. Two
// bands are in memory at most.
Result<void> streamBands(const FlareRows& rows, bool fromTheBottom, const BandWriter& write)
{
    const int size = rows.size();
    const std::size_t rowBytes = static_cast<std::size_t>(size) * sizeof(std::uint32_t);
    const int bandRows = static_cast<int>(std::clamp<std::size_t>(flareBandBytes / rowBytes, 1, size));
    std::vector<Band> bands;
    for (int done = 0; done < size; done += bandRows) {
        const int count = std::min(bandRows, size - done);
        bands.push_back({fromTheBottom ? size - done - count : done, count});
    }
    const std::size_t bandPixels = static_cast<std::size_t>(bandRows) * static_cast<std::size_t>(size);
    const std::unique_ptr<std::uint32_t[]> buffers[2] = {std::make_unique_for_overwrite<std::uint32_t[]>(bandPixels),
                                                         std::make_unique_for_overwrite<std::uint32_t[]>(bandPixels)};
    const int threads = flareThreads(size);
    const auto start = [&](std::size_t k) {
        const Band band = bands[k];
        std::uint32_t* target = buffers[k % 2].get();
        const auto compute = [&rows, band, target, threads] { rows.compute(band.first, band.count, target, threads); };
        try {
            return std::async(std::launch::async, compute);
        } catch (const std::system_error&) {
            // No thread to spare: the band is computed before it is written.
            compute();
            std::promise<void> computed;
            computed.set_value();
            return computed.get_future();
        }
    };
    // Declared after the buffers: a band still being computed is waited for before they go.
    std::future<void> next = start(0);
    for (std::size_t k = 0; k < bands.size(); ++k) {
        next.get();
        if (k + 1 < bands.size())
            next = start(k + 1);
        VEXIL_TRY(write(buffers[k % 2].get(), bands[k]));
    }
    return Result<void>::success();
}

Result<void> writeBmp(const FlareRows& rows, files::ContentSink& sink)
{
    const auto header = bitmap::bmp32Header(rows.size(), rows.size());
    VEXIL_TRY(sink.write({reinterpret_cast<const char*>(header.data()), header.size()}));
    const std::size_t rowBytes = static_cast<std::size_t>(rows.size()) * sizeof(std::uint32_t);
    // The pixels' fourth byte is 0 already, as a BMP stores it.
    return streamBands(rows, true, [&](std::uint32_t* pixels, const Band& band) -> Result<void> {
        for (int i = band.count - 1; i >= 0; --i)
            VEXIL_TRY(
                sink.write({reinterpret_cast<const char*>(pixels) + static_cast<std::size_t>(i) * rowBytes, rowBytes}));
        return Result<void>::success();
    });
}

Result<void> writePng(const FlareRows& rows, const FlareFile& file, files::ContentSink& sink)
{
    const bool sprite = file.format == FlareFormat::pngSprite;
    const std::uint32_t outside = backgroundPixel(spriteOutsideColor);
    const std::uint32_t rgb = file.spriteColor & 0x00FFFFFFu;
    PngRowWriter png(sink);
    VEXIL_TRY(png.begin(rows.size(), rows.size(), sprite ? PngPixels::withAlpha : PngPixels::opaque));
    VEXIL_TRY(streamBands(rows, false, [&](std::uint32_t* pixels, const Band& band) {
        if (sprite) {
            const std::size_t count = static_cast<std::size_t>(band.count) * static_cast<std::size_t>(rows.size());
            for (std::size_t i = 0; i < count; ++i)
                pixels[i] = pixels[i] == outside ? 0u : (pixels[i] & 0xFFu) << 24 | rgb;
        }
        return png.writeRows(pixels, band.count);
    }));
    return png.finish();
}

}  // namespace

bool isPngName(const std::string& fileName)
{
    static constexpr std::string_view png = ".png";
    return fileName.size() >= png.size() &&
           std::equal(png.begin(), png.end(), fileName.end() - static_cast<std::ptrdiff_t>(png.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

Result<void, files::FileFailure> writeFlareFile(const FlareFile& file)
{
    FlareInputs inputs = file.inputs;
    if (file.format == FlareFormat::pngSprite)
        inputs.background = spriteOutsideColor;
    const FlareRows rows(inputs);
    return files::writeFileAtomically(file.fileName, [&](files::ContentSink& sink) {
        return file.format == FlareFormat::bmp ? writeBmp(rows, sink) : writePng(rows, file, sink);
    });
}

Result<void, files::FileFailure> savePng(const bitmap::Dib& dib, const std::string& fileName)
{
    return files::writeFileAtomically(fileName, [&](files::ContentSink& sink) -> Result<void> {
        PngRowWriter png(sink);
        VEXIL_TRY(png.begin(dib.width(), dib.height(), PngPixels::opaque));
        VEXIL_TRY(png.writeRows(dib.pixels().data(), dib.height()));
        return png.finish();
    });
}

std::string failureText(const files::FileFailure& failure, const std::string& fileName, const std::string& separator)
{
    const std::string what = failure.part == files::FileFailure::Part::file ? "Cannot create file " + fileName
                                                                            : "Cannot encode " + fileName + " as PNG";
    return what + separator + failure.reason;
}

}  // namespace vexil::glowsmith
