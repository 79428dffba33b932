/*
 * Turns a sprite sheet's JSON into frame rectangles, names and tags, checks the rectangles against
 * the sheet's size, and expands a tag into the frame indexes it plays. readSheetMetadata parses
 * the bytes and passes the root object to readDocument, whose helpers return a FieldError at the
 * first wrong field, or nothing on success. Frames keyed by name are then reordered by their place
 * in the text, since tags refer to frames by index. The frames and names vectors run in parallel,
 * so code that adds to or reorders one must do the same to the other.
 */
#include "sheet_metadata.h"

#include <vexil/files/atomic_file.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace vexil::viewer {

namespace {

// A field that is wrong: where, and why.
struct FieldError {
    // A path from the root, such as frames[2].frame.w; `why` continues it as a sentence, as in
    // "frames[2].frame.w is below 1".
    std::string field;
    std::string why;
};

std::optional<int> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bound keeps the result inside int and lets readFrame add two such numbers: 1e9 + 1e9 is
    // still below 2,147,483,647.
    if (number != double(qint64(number)) || number < -1e9 || number > 1e9)
        return std::nullopt;
    return int(number);
}

// `object[key]` as an integer of at least `minimum`.
std::optional<FieldError> readInt(const QJsonObject& object, const char* key, const std::string& where, int minimum,
                                  int& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Only an absent key counts as missing; an explicit null goes on and is reported as not a
    // whole number. `out` is written only on success, so a default set by the caller survives an
    // error.
    if (value.isUndefined())
        return FieldError{where + "." + key, "is missing"};
    const std::optional<int> number = integer(value);
    if (!number)
        return FieldError{where + "." + key, "is not a whole number"};
    if (*number < minimum)
        return FieldError{where + "." + key, "is below " + std::to_string(minimum)};
    out = *number;
    return std::nullopt;
}

// With `size` set, only w and h are read, x and y stay untouched and the caller passes dummies for
// them. Positions may be 0, but w and h must be at least 1, so an accepted rectangle is never
// empty.
std::optional<FieldError> readRect(const QJsonObject& parent, const char* key, const std::string& where, bool size,
                                   int& x, int& y, int& w, int& h)
{
    const QJsonValue value = parent.value(QLatin1String(key));
    const std::string field = where + "." + key;
    if (!value.isObject())
        return FieldError{field, value.isUndefined() ? "is missing" : "is not an object"};
    const QJsonObject rect = value.toObject();
    if (!size) {
        if (auto e = readInt(rect, "x", field, 0, x))
            return e;
        if (auto e = readInt(rect, "y", field, 0, y))
            return e;
    }
    if (auto e = readInt(rect, "w", field, 1, w))
        return e;
    return readInt(rect, "h", field, 1, h);
}

// `source` is the area on the sheet, while width and height are the unrotated size to show. For x
// 5, y 5, w 10, h 20 and rotated, source is 5, 5, 25, 15 and the size stays 10 x 20.
std::optional<FieldError> readFrame(const QJsonObject& object, const std::string& where, SheetFrame& frame)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (auto e = readRect(object, "frame", where, false, x, y, w, h))
        return e;
    frame.rotated = object.value(QLatin1String("rotated")).toBool(false);
    // A rotated frame lies turned a quarter clockwise: its rectangle on the sheet is h wide.
    frame.source = RECT{x, y, x + (frame.rotated ? h : w), y + (frame.rotated ? w : h)};
    frame.width = w;
    frame.height = h;
    if (object.contains(QLatin1String("duration"))) {
        if (auto e = readInt(object, "duration", where, 1, frame.durationMs))
            return e;
    }
    // A trimmed frame had its empty border cut off: the offset says where the remaining pixels sit
    // in the full picture, and the full size replaces the trimmed one set above.
    if (object.value(QLatin1String("trimmed")).toBool(false)) {
        int sx = 0, sy = 0, sw = 0, sh = 0, fullW = 0, fullH = 0, none = 0;
        if (auto e = readRect(object, "spriteSourceSize", where, false, sx, sy, sw, sh))
            return e;
        if (auto e = readRect(object, "sourceSize", where, true, none, none, fullW, fullH))
            return e;
        // Uses the w and h of "frame", which are unrotated like sourceSize. An offset of 3 with w
        // 10 in a sourceSize 12 wide fails, as 13 > 12.
        if (sx + w > fullW || sy + h > fullH)
            return FieldError{where + ".spriteSourceSize", "puts the frame outside its sourceSize"};
        frame.offsetX = sx;
        frame.offsetY = sy;
        frame.width = fullW;
        frame.height = fullH;
    }
    return std::nullopt;
}

// Needs the final frame count, because each tag is checked against it. A document without
// frameTags is valid and leaves `tags` empty.
std::optional<FieldError> readTags(const QJsonObject& meta, int frameCount, std::vector<FrameTag>& tags)
{
    const QJsonValue value = meta.value(QLatin1String("frameTags"));
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isArray())
        return FieldError{"meta.frameTags", "is not an array"};
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const std::string where = "meta.frameTags[" + std::to_string(i) + "]";
        if (!array[i].isObject())
            return FieldError{where, "is not an object"};
        const QJsonObject object = array[i].toObject();
        FrameTag tag;
        if (!object.value(QLatin1String("name")).isString())
            return FieldError{where + ".name", "is missing"};
        tag.name = object.value(QLatin1String("name")).toString().toStdString();
        if (auto e = readInt(object, "from", where, 0, tag.from))
            return e;
        // Passing tag.from as the minimum enforces from <= to. Together with the check of `to`
        // below, this also bounds `from`, so both index existing frames.
        if (auto e = readInt(object, "to", where, tag.from, tag.to))
            return e;
        // Indexes start at 0, so with 4 frames the last valid `to` is 3.
        if (tag.to >= frameCount)
            return FieldError{where + ".to",
                              "names frame " + std::to_string(tag.to) + " of " + std::to_string(frameCount)};
        // A direction that is absent or not a string plays forward; an unknown string is an error.
        const QString direction = object.value(QLatin1String("direction")).toString(QStringLiteral("forward"));
        if (direction == QLatin1String("forward"))
            tag.direction = TagDirection::forward;
        else if (direction == QLatin1String("reverse"))
            tag.direction = TagDirection::reverse;
        else if (direction == QLatin1String("pingpong"))
            tag.direction = TagDirection::pingpong;
        else if (direction == QLatin1String("pingpong_reverse"))
            tag.direction = TagDirection::pingpongReverse;
        else
            return FieldError{where + ".direction", "is not forward, reverse, pingpong or pingpong_reverse"};
        tags.push_back(std::move(tag));
    }
    return std::nullopt;
}

// On an error `metadata` may be partly filled, so the caller has to discard it.
std::optional<FieldError> readDocument(const QJsonObject& root, SheetMetadata& metadata)
{
    const QJsonValue frames = root.value(QLatin1String("frames"));
    if (frames.isArray()) {
        const QJsonArray array = frames.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            const std::string where = "frames[" + std::to_string(i) + "]";
            if (!array[i].isObject())
                return FieldError{where, "is not an object"};
            SheetFrame frame;
            if (auto e = readFrame(array[i].toObject(), where, frame))
                return e;
            metadata.frames.push_back(frame);
            // A missing filename gives an empty string, which still takes its place so that
            // names[i] belongs to frames[i].
            metadata.names.push_back(array[i].toObject().value(QLatin1String("filename")).toString().toStdString());
        }
    } else if (frames.isObject()) {
        // Keyed by name, in the file's order: Qt's object sorts its keys, so the order comes from
        // where each key stands in the text (see readSheetMetadata).
        const QJsonObject object = frames.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string where = "frames[\"" + it.key().toStdString() + "\"]";
            if (!it.value().isObject())
                return FieldError{where, "is not an object"};
            SheetFrame frame;
            if (auto e = readFrame(it.value().toObject(), where, frame))
                return e;
            metadata.frames.push_back(frame);
            metadata.names.push_back(it.key().toStdString());
        }
    } else {
        return FieldError{"frames", frames.isUndefined() ? "is missing" : "is neither an array nor an object"};
    }
    if (metadata.frames.empty())
        return FieldError{"frames", "holds no frame"};
    // A missing or malformed meta becomes an empty object, so image, size and tags all count as
    // not given.
    const QJsonObject meta = root.value(QLatin1String("meta")).toObject();
    if (meta.value(QLatin1String("image")).isString())
        metadata.image = meta.value(QLatin1String("image")).toString().toStdString();
    if (meta.value(QLatin1String("size")).isObject()) {
        int none = 0;
        // Once size is an object, it must hold a valid w and h; a size of another type is ignored.
        if (auto e = readRect(meta, "size", "meta", true, none, none, metadata.width, metadata.height))
            return e;
    }
    return readTags(meta, int(metadata.frames.size()), metadata.tags);
}

int lineOf(const std::string& bytes, int offset)
{
    int line = 1;
    for (int i = 0; i < offset && i < int(bytes.size()); ++i)
        line += bytes[std::size_t(i)] == '\n' ? 1 : 0;
    return line;
}

// The frames of an object keyed by name in the order the file writes them.
void orderAsWritten(const std::string& bytes, SheetMetadata& metadata)
{
    std::vector<std::pair<std::size_t, std::size_t>> at;  // position in the text, frame
    for (std::size_t i = 0; i < metadata.names.size(); ++i) {
        // Writing the name through Qt's JSON writer adds the quotes and escapes a key needs in the
        // text. The one-element array is there because a QJsonDocument holds an array or an
        // object, not a bare string.
        const QByteArray key =
            QJsonDocument(QJsonArray{QString::fromStdString(metadata.names[i])}).toJson(QJsonDocument::Compact);
        // ["name"] -> "name"
        const std::string quoted = key.mid(1, key.size() - 2).toStdString() + ":";
        std::size_t position = bytes.find(quoted);
        if (position == std::string::npos)
            position = bytes.find(key.mid(1, key.size() - 2).toStdString());
        at.emplace_back(position, i);
    }
    // Pairs compare by position first. A name that was not found has npos, the largest value, and
    // so sorts last; ties fall back to the frame index.
    std::stable_sort(at.begin(), at.end());
    std::vector<SheetFrame> frames;
    std::vector<std::string> names;
    for (const auto& [position, i] : at) {
        frames.push_back(metadata.frames[i]);
        names.push_back(metadata.names[i]);
    }
    metadata.frames = std::move(frames);
    metadata.names = std::move(names);
}

}  // namespace

bool SheetMetadata::hasDurations() const
{
    for (const SheetFrame& frame : frames)
        if (frame.durationMs > 0)
            return true;
    return false;
}

// The pointer refers into `tags` and lasts only until that vector changes or the metadata is
// destroyed.
const FrameTag* SheetMetadata::findTag(std::string_view name) const
{
    const auto found = std::find_if(tags.begin(), tags.end(), [&](const FrameTag& tag) { return tag.name == name; });
    return found == tags.end() ? nullptr : &*found;
}

bool isMetadataFile(const std::string& fileName)
{
    std::string extension = std::filesystem::path(fileName).extension().string();
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // non-ASCII bytes; hence the unsigned char parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".json";
}

// Each return sets either `metadata` or `error`. The metadata is built in a local and moved over
// at the end, so a failed reading never exposes a partial one.
MetadataReading readSheetMetadata(const std::string& fileName, const std::string& bytes)
{
    MetadataReading reading;
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        reading.error = fileName + ", line " + std::to_string(lineOf(bytes, parseError.offset)) + ": " +
                        parseError.errorString().toStdString();
        return reading;
    }
    if (!document.isObject()) {
        reading.error = fileName + ": the document is not an object with \"frames\"";
        return reading;
    }
    SheetMetadata metadata;
    if (const std::optional<FieldError> error = readDocument(document.object(), metadata)) {
        reading.error = fileName + ": " + error->field + " " + error->why;
        return reading;
    }
    if (document.object().value(QLatin1String("frames")).isObject()) {
        // Tags count frames in the file's order, which the keyed object's sorting lost.
        orderAsWritten(bytes, metadata);
    }
    // An empty image must skip the join, which would otherwise yield the folder itself. With
    // fileName art/hero.json, hero.png becomes art/hero.png.
    if (!metadata.image.empty()) {
        const std::filesystem::path image(metadata.image);
        metadata.image = image.is_absolute() ? image.string()
                                             : (std::filesystem::path(fileName).parent_path() / image).string();
    }
    reading.metadata = std::move(metadata);
    return reading;
}

// A failed read is reported in the same form as a parse error, so a caller handles both alike.
MetadataReading readSheetMetadataFile(const std::string& fileName)
{
    // Through the file layer: a pipe or a device in the file's place is refused at once instead of
    // blocking the window.
    std::string bytes;
    if (const files::FileRead read = files::readWholeFile(fileName, bytes); !read.ok) {
        MetadataReading reading;
        reading.error = fileName + ": the file cannot be opened: " + read.error.reason();
        return reading;
    }
    return readSheetMetadata(fileName, bytes);
}

std::optional<std::string> metadataDoesNotFit(const std::string& fileName, const SheetMetadata& metadata, int width,
                                              int height)
{
    for (std::size_t i = 0; i < metadata.frames.size(); ++i) {
        const RECT& r = metadata.frames[i].source;
        // right and bottom are exclusive: x 24 with w 8 gives 32 and fits a sheet 32 wide. Left
        // and top need no test, as readFrame accepts no negative position.
        if (r.right > width || r.bottom > height) {
            const std::string name = metadata.names[i].empty() ? "" : " (" + metadata.names[i] + ")";
            return fileName + ": frames[" + std::to_string(i) + "]" + name + " at " + std::to_string(r.left) + ", " +
                   std::to_string(r.top) + ", " + std::to_string(r.right - r.left) + " x " +
                   std::to_string(r.bottom - r.top) + " lies outside the " + std::to_string(width) + " x " +
                   std::to_string(height) + " sheet";
        }
    }
    return std::nullopt;
}

std::string metadataBeside(const std::string& sheetFile)
{
    std::filesystem::path json(sheetFile);
    json.replace_extension(".json");
    std::error_code error;
    // A sheet name that already ends in .json would find itself, so it counts as having nothing
    // beside it. The error_code overload turns a failed lookup into false instead of an exception.
    return json != std::filesystem::path(sheetFile) && std::filesystem::is_regular_file(json, error) ? json.string()
                                                                                                     : std::string();
}

std::vector<int> tagSequence(const FrameTag& tag)
{
    std::vector<int> forward;
    // Both ends are included. A tag with from above to would give an empty sequence; readTags
    // rejects such tags.
    for (int i = tag.from; i <= tag.to; ++i)
        forward.push_back(i);
    std::vector<int> sequence;
    switch (tag.direction) {
    case TagDirection::forward:
        return forward;
    case TagDirection::reverse:
        return {forward.rbegin(), forward.rend()};
    case TagDirection::pingpong:
        sequence = forward;
        // Leaves out both ends so that no frame shows twice in a row when the cycle repeats: 2 to
        // 5 gives 2 3 4 5 4 3. A tag of one or two frames adds nothing here.
        for (int i = tag.to - 1; i > tag.from; --i)
            sequence.push_back(i);
        return sequence;
    case TagDirection::pingpongReverse:
        sequence.assign(forward.rbegin(), forward.rend());
        // The mirror case: 2 to 5 gives 5 4 3 2 3 4, again without repeating an end.
        for (int i = tag.from + 1; i < tag.to; ++i)
            sequence.push_back(i);
        return sequence;
    }
    // Reached only by a value outside the enumerators.
    return forward;
}

}  // namespace vexil::viewer
