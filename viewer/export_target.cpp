/*
 * Decides whether an animation export may go to a chosen file name, and maps the save dialog's
 * choice to a format and its extension. The refusal test checks the name's extension first and
 * then looks up each protected file on disk; the first hit returns a message for the user. That
 * message says nothing was written, so the test has to run before the target is opened.
 */
#include "export_target.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace vexil::viewer {

namespace {

std::string lowerExtension(const std::filesystem::path& file)
{
    // The path's extension includes its dot: "Walk.GIF" gives ".GIF" and ends as "gif", while a
    // name without one stays empty.
    std::string extension = file.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char beyond ASCII can be.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// Both names lead to one file: the same after every link, or the same file (a hard link).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    // This fails when a path does not exist yet, as a new export target may not; the comparison of
    // resolved paths below then decides.
    if (std::filesystem::equivalent(a, b, error))
        return true;
    const std::filesystem::path ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a), error);
    if (error)
        return false;
    const std::filesystem::path cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b), error);
    return !error && ca == cb;
}

}  // namespace

AnimationFormat formatOfFilterEntry(std::size_t entry)
{
    return entry == 1 ? AnimationFormat::webp : AnimationFormat::gif;
}

const char* extensionOf(AnimationFormat format)
{
    switch (format) {
    case AnimationFormat::gif:
        return "gif";
    case AnimationFormat::webp:
        return "webp";
    }
    return "gif";
}

bool isPictureExtension(const std::string& extension)
{
    // The count must match the names: a spare element would be an empty view, and a name without
    // an extension would then count as a picture.
    static constexpr std::array<std::string_view, 30> known = {
        "apng", "avif", "bmp", "cur", "dds", "dib", "exr", "gif", "hdr", "heic", "heif", "ico", "jfif", "jpe",  "jpeg",
        "jpg",  "jxl",  "pbm", "pcx", "pgm", "png", "pnm", "ppm", "psd", "qoi",  "svg",  "tga", "tif",  "tiff", "webp"};
    return std::find(known.begin(), known.end(), extension) != known.end();
}

std::optional<std::string> refusedExportTarget(const std::string& fileName, AnimationFormat format,
                                               const std::vector<std::string>& protectedFiles)
{
    const std::filesystem::path target(fileName);
    const std::string extension = lowerExtension(target);
    const std::string wanted = extensionOf(format);
    // With gif chosen, "walk.png" is refused, while "walk.gif", "walk" and "walk.v2" pass on to
    // the file check.
    if (extension != wanted && isPictureExtension(extension))
        return fileName + ": the name ends in ." + extension + " but the file type chosen is ." + wanted +
               "; nothing was written";
    for (const std::string& file : protectedFiles) {
        if (!file.empty() && sameFile(target, file))
            return fileName + ": this is the sheet on show, which an export never replaces; nothing was written";
    }
    return std::nullopt;
}

}  // namespace vexil::viewer
