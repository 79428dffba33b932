#pragma once

#include <vexil/files/path_mapper.h>
#include <vexil/result.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexil::files {

// The file operations of a Windows program, on Windows paths that the mapper turns into host
// paths. None of them throws; a failure says why, in the system's words where the system refused.
class FileSystem {
public:
    // programFile: the host path of the running program (its folder is the program's folder).
    FileSystem(PathMapper paths, std::filesystem::path programFile);

    const PathMapper& paths() const { return paths_; }

    // True for an existing file that is not a folder.
    bool fileExists(std::string_view path) const;
    // The host path of an existing file that is not a folder; with a cache, folder listings
    // are reused (see LookupCache).
    std::optional<std::filesystem::path> existingFile(std::string_view path, LookupCache* cache = nullptr) const;
    // Deletes a regular file; folders, links and other kinds are left alone.
    Result<void> deleteFile(std::string_view path) const;
    // Takes a regular file away from its place by moving it below `keep`, with its folders from
    // the drive down ("C:\dir\x.bpl" lands in <keep>/drive_c/dir/x.bpl), so that it can be put
    // back. Folders made for it belong to the owner of the folder they are made in. A name that
    // is taken there is never replaced. Folders, links and other kinds are left alone.
    Result<void> moveFileInto(std::string_view path, const std::filesystem::path& keep) const;
    // Copies a regular file, replacing the target (written beside it, then renamed).
    Result<void> copyFile(std::string_view from, std::string_view to) const;
    Result<std::string> readFile(std::string_view path) const;

    // The system directory as Windows names it to a 32-bit program, without a final "\".
    std::string systemDirectory() const;
    // The folder that holds the program, as a Windows path ending in "\" (a host path ending
    // in "/" without a prefix).
    std::string programFolder() const;
    const std::filesystem::path& programFile() const { return programFile_; }

private:
    PathMapper paths_;
    std::filesystem::path programFile_;
};

}  // namespace vexil::files
