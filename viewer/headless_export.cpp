/*
 * Exports a sheet as an animation from the command line in one straight run. The options settle
 * which picture and which JSON metadata to read, the picture is decoded into a local buffer, a
 * FrameLayout records where the frames lie, and the frames collected from both go to the writer.
 * Each step returns at once on failure, so the writer is not reached until all earlier checks have
 * passed. For the frame count, --frames wins over the tag's sequence, the tag over the metadata's
 * frames, and those over 1.
 */
#include "headless_export.h"

#include "animation_export.h"
#include "export_target.h"
#include "frame_layout.h"
#include "sheet_metadata.h"

#include <vexil/bitmap/picture.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace vexil::viewer {

namespace {

// The window's colour key at start: magenta, on.
constexpr std::uint32_t defaultKey = 0xFFFF00FFu;

// Hands back the exit code, so that a failing step can report and leave in a single return
// statement.
int fail(const app::CommandLine& commandLine, const std::string& reason)
{
    std::fprintf(stderr, "%s: %s\n", commandLine.program().c_str(), reason.c_str());
    return exportFailedExitCode;
}

}  // namespace

int exportWithoutWindow(const ViewerOptions& o, const app::CommandLine& commandLine)
{
    // The metadata: --json, a JSON file named as the sheet, or NAME.json beside the sheet.
    std::string sheetFile = o.sheet;
    std::string jsonFile = o.json.value_or(std::string());
    // With --json given, this swap is skipped and the sheet's name is kept as the picture.
    // Otherwise the name is cleared here so that the metadata's image can fill it below.
    if (jsonFile.empty() && isMetadataFile(sheetFile)) {
        jsonFile = sheetFile;
        sheetFile.clear();
    }
    if (jsonFile.empty())
        jsonFile = metadataBeside(sheetFile);
    std::optional<SheetMetadata> metadata;
    if (!jsonFile.empty()) {
        MetadataReading reading = readSheetMetadataFile(jsonFile);
        if (!reading.metadata)
            return fail(commandLine, reading.error);
        metadata = std::move(reading.metadata);
        // A picture named on the command line wins over the one the metadata names.
        if (sheetFile.empty())
            sheetFile = metadata->image;
        if (sheetFile.empty())
            return fail(commandLine, jsonFile + ": meta.image does not name the sheet");
    }
    std::ifstream in(sheetFile, std::ios::binary);
    if (!in)
        return fail(commandLine, sheetFile + ": the file cannot be opened");
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return fail(commandLine, sheetFile + ": the file cannot be read");

    // Decoded with the colour key applied, as the window's texture holds it.
    const std::uint32_t key = !o.keyGiven ? defaultKey : o.key ? o.key->toD3D(0xFF) : 0u;
    // Must outlive the SheetView below, which only points into it.
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    // The decoder asks for its memory once it knows the size. The rows are packed, so row y starts
    // at y * w, and the view below uses the same width as its stride.
    const Result<void> decoded =
        bitmap::decodePictureInto(bytes, {}, key, [&](int w, int h) -> Result<bitmap::PixelRows> {
            width = w;
            height = h;
            pixels.assign(std::size_t(w) * std::size_t(h), 0u);
            return Result<bitmap::PixelRows>::success(bitmap::PixelRows{pixels.data(), std::size_t(w)});
        });
    if (!decoded.ok)
        return fail(commandLine, sheetFile + ": " + decoded.error);

    FrameLayout layout;
    layout.setGrid(o.margin.value_or(0), o.spacing.value_or(0));
    int frameCount = o.frames.value_or(1);
    if (metadata) {
        // The metadata is checked against the decoded size, so this has to wait for the picture
        // and come before the layout takes the frames.
        if (const std::optional<std::string> outside = metadataDoesNotFit(jsonFile, *metadata, width, height))
            return fail(commandLine, *outside);
        layout.setFrames(metadata->frames);
        frameCount = o.frames.value_or(int(metadata->frames.size()));
    }
    // Without metadata no tag can be found, so --tag is then refused as a bad argument. A tag
    // whose sequence has 4 entries in a sheet of 12 frames lowers the count from 12 to 4.
    if (o.tag) {
        const FrameTag* tag = metadata ? metadata->findTag(*o.tag) : nullptr;
        if (!tag)
            return commandLine.refuse(QStringLiteral("--tag: '%1' is not a tag of %2")
                                          .arg(QString::fromStdString(*o.tag),
                                               QString::fromStdString(jsonFile.empty() ? "the sheet" : jsonFile)));
        layout.setSequence(tagSequence(*tag));
        frameCount = o.frames.value_or(int(layout.sequence().size()));
    }
    const SheetView sheet{pixels.data(), width, height, width};
    // What the window shows for the same settings: the tile is the whole picture unless given,
    // and the fields keep their values at start.
    AnimationFrames frames = collectFrames(sheet, layout, o.tileWidth.value_or(width), o.tileHeight.value_or(height),
                                           frameCount, o.zoom.value_or(1), o.fps.value_or(20));
    if (frames.frames.empty())
        return fail(commandLine, *o.exportFile + ": the frames are too large to export");
    if (o.play == PlayMode::pingpong)
        playBackAndForth(frames);
    frames.playOnce = o.play == PlayMode::once;

    const AnimationFormat format = formatOf(*o.exportFile);
    const std::vector<std::string> protectedFiles{sheetFile, jsonFile};
    if (const std::optional<std::string> refused = refusedExportTarget(*o.exportFile, format, protectedFiles))
        return fail(commandLine, *refused);
    const WriteOutcome outcome = writeAnimation(frames, *o.exportFile, format, {});
    if (!outcome.error.empty())
        return fail(commandLine, outcome.error);
    // Dropped frames do not count as failure: the notice goes to standard output and the exit code
    // stays 0.
    if (outcome.droppedFrames > 0)
        std::printf("%s\n", droppedFramesText(*o.exportFile, outcome.droppedFrames, int(frames.frames.size())).c_str());
    return 0;
}

}  // namespace vexil::viewer
