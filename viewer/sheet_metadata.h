#pragma once

// A sheet's metadata as sprite editors and texture packers export it in JSON: "frames" as an array
// of objects or as an object keyed by frame name, each with "frame" {x, y, w, h} and optional
// "duration" (ms), "rotated", "trimmed", "spriteSourceSize" and "sourceSize"; "meta" with
// "image" (the sheet, relative to the JSON file), "size" and "frameTags".

#include "frame_layout.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexil::viewer {

enum class TagDirection { forward, reverse, pingpong, pingpongReverse };

struct FrameTag {
    std::string name;
    int from = 0, to = 0;  // frame indexes, both included
    TagDirection direction = TagDirection::forward;
};

struct SheetMetadata {
    std::vector<SheetFrame> frames;
    std::vector<std::string> names;  // one per frame; may be empty strings
    std::vector<FrameTag> tags;
    std::string image;          // meta.image resolved against the JSON's folder; empty: none given
    int width = 0, height = 0;  // meta.size; 0: not given
    [[nodiscard]] bool hasDurations() const;
    // The first tag of that name, or nullptr.
    [[nodiscard]] const FrameTag* findTag(std::string_view name) const;
};

// Whether a file named so is sheet metadata rather than a picture: its extension is .json, in
// any letter case.
[[nodiscard]] bool isMetadataFile(const std::string& fileName);

// The metadata of `bytes` read from `fileName` (named in messages), or why not: the JSON reader's
// error with its line, or the field that is wrong ("frames[2].frame.w: ...").
struct MetadataReading {
    std::optional<SheetMetadata> metadata;
    std::string error;
};
MetadataReading readSheetMetadata(const std::string& fileName, const std::string& bytes);
// Reads the file itself.
MetadataReading readSheetMetadataFile(const std::string& fileName);

// Why the metadata does not fit a sheet of `width` x `height` (a frame outside it); nothing when
// it fits.
std::optional<std::string> metadataDoesNotFit(const std::string& fileName, const SheetMetadata& metadata, int width,
                                              int height);

// NAME.json beside a sheet NAME.png (or .bmp, ...); empty when there is none.
std::string metadataBeside(const std::string& sheetFile);

// The frames a tag plays, in its direction, as a cycle: pingpong goes from..to and back to
// from + 1.
std::vector<int> tagSequence(const FrameTag& tag);

}  // namespace vexil::viewer
