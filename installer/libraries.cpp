/*
 * Brings the kit's two run-time libraries into the system folder and words each outcome for a log.
 * copyLibraries makes one LibraryCopy per library, in list order, lets copyOne settle its outcome,
 * and libraryLogLine later turns that record into a sentence. The first library in the list
 * decides whether the others are tried.
 */
#include "libraries.h"

namespace vexil::installer {

namespace {

// The order matters: librariesAvailable looks only for the first entry, and copyLibraries skips
// the rest when that one is missing.
const char* const kLibraries[] = {"D3DX81ab.dll", "MPPSDK.dll"};

std::string sourceFolder(const files::FileSystem& files)
{
    return files.programFolder() + "DLLs\\";
}

// Expects the outcome to be notFound on entry, as a missing source hands the record back
// unchanged.
LibraryCopy copyOne(const files::FileSystem& files, LibraryCopy copy)
{
    if (!files.fileExists(copy.from))
        return copy;
    const Result<std::string> bytes = files.readFile(copy.from);
    if (!bytes.ok) {
        copy.outcome = LibraryCopy::Outcome::failed;
        copy.reason = bytes.error;
        return copy;
    }
    // A target that cannot be read, such as one that does not exist yet, counts as different and
    // goes on to the copy.
    if (const Result<std::string> there = files.readFile(copy.to); there.ok && there.value == bytes.value) {
        copy.outcome = LibraryCopy::Outcome::kept;
        return copy;
    }
    const Result<void> copied = files.copyFile(copy.from, copy.to);
    copy.outcome = copied.ok ? LibraryCopy::Outcome::copied : LibraryCopy::Outcome::failed;
    copy.reason = copied.error;
    return copy;
}

}  // namespace

bool librariesAvailable(const files::FileSystem& files)
{
    return files.fileExists(sourceFolder(files) + kLibraries[0]);
}

std::vector<LibraryCopy> copyLibraries(const files::FileSystem& files)
{
    const std::string source = sourceFolder(files);
    std::string system = files.systemDirectory();
    if (system.empty() || system.back() != '\\')
        system += '\\';
    std::vector<LibraryCopy> copies;
    for (const char* library : kLibraries) {
        LibraryCopy copy{LibraryCopy::Outcome::notFound, source + library, system + library, {}};
        // Only a missing first library stops the others; after a failed copy the next one is still
        // tried. Here reason holds the missing file's path, which libraryLogLine quotes, and not
        // an error text.
        if (!copies.empty() && copies.front().outcome == LibraryCopy::Outcome::notFound) {
            copy.outcome = LibraryCopy::Outcome::skipped;
            copy.reason = copies.front().from;
            copies.push_back(std::move(copy));
            continue;
        }
        copies.push_back(copyOne(files, std::move(copy)));
    }
    return copies;
}

std::string libraryLogLine(const LibraryCopy& copy)
{
    switch (copy.outcome) {
    case LibraryCopy::Outcome::copied:
        return "Copied \"" + copy.from + "\" to \"" + copy.to + "\".";
    case LibraryCopy::Outcome::kept:
        return "\"" + copy.to + "\" is already there with the same contents and was kept.";
    case LibraryCopy::Outcome::notFound:
        return "\"" + copy.from + "\" was not found, so it was not copied to \"" + copy.to + "\".";
    case LibraryCopy::Outcome::failed:
        return "\"" + copy.from + "\" could not be copied to \"" + copy.to + "\": " + copy.reason + ".";
    case LibraryCopy::Outcome::skipped:
        return "\"" + copy.from + "\" was not copied to \"" + copy.to + "\", as \"" + copy.reason + "\" is missing.";
    }
    return {};
}

}  // namespace vexil::installer
