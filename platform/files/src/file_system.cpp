/*
 * Carries out file operations on paths as a Windows program writes them: a path is mapped to the
 * host first, and one that cannot be mapped ends the call with false or nothing. Content is read
 * whole into memory and written through the atomic or the new-file writer, whose FileWriteError
 * becomes a false here. Moving a file keeps its place below the drive and never replaces what is
 * already there. The object holds only the mapper and the program's own path, so calls do not
 * depend on each other.
 */
#include <vexil/files/file_system.h>

#include <vexil/files/atomic_file.h>
#include <vexil/files/new_file.h>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexil::files {

namespace fs = std::filesystem;

FileSystem::FileSystem(PathMapper paths, fs::path programFile)
    : paths_(std::move(paths)), programFile_(std::move(programFile))
{
}

bool FileSystem::fileExists(std::string_view path) const
{
    return existingFile(path).has_value();
}

std::optional<fs::path> FileSystem::existingFile(std::string_view path, LookupCache* cache) const
{
    std::optional<PathMapper::Lookup> found = paths_.lookUp(path, cache);
    if (!found)
        return std::nullopt;
    fs::file_type type;
    if (cache) {
        // Below a name that does not exist nothing exists either; what exists, the cache has met.
        type = found->exists ? cache->typeOf(found->host) : fs::file_type::not_found;
    } else {
        std::error_code ec;
        type = fs::status(found->host, ec).type();
    }
    // A device, pipe or socket passes as a file here; only folders, missing names and names whose
    // kind cannot be told are turned down.
    if (type == fs::file_type::not_found || type == fs::file_type::directory || type == fs::file_type::none)
        return std::nullopt;
    return fs::path(std::move(found->host));
}

bool FileSystem::deleteFile(std::string_view path) const
{
    auto host = paths_.toHost(path);
    std::error_code ec;
    // The link itself is looked at, not what it leads to, so a symbolic link is never deleted,
    // even one to a regular file.
    if (!host || !fs::is_regular_file(fs::symlink_status(*host, ec)))
        return false;
    return fs::remove(*host, ec) && !ec;
}

namespace {

// Makes `folder` and the missing folders above it; each new one gets the owner of the folder it
// was made in. False when one of them is a link or no folder.
bool makeFolders(const fs::path& folder)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // The root is its own parent, which ends the recursion.
    if (folder.parent_path() == folder || !makeFolders(folder.parent_path()))
        return false;
    // Read after the parent was made, so that in a chain of new folders the owner passes down from
    // the nearest one that existed.
    struct stat parent {};
    if (::lstat(folder.parent_path().c_str(), &parent) != 0)
        return false;
    // Someone else may have made the folder since the lstat above; that is fine as long as it is a
    // real folder.
    if (::mkdir(folder.c_str(), 0755) != 0)
        return errno == EEXIST && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (::geteuid() == 0)
        (void)::lchown(folder.c_str(), parent.st_uid, parent.st_gid);
    return true;
}

}  // namespace

// With `keep` as /k, "D:\Data\x.ini" goes to /k/drive_d/Data/x.ini. A path without a drive letter
// is refused, since belowDrive has no place for it.
bool FileSystem::moveFileInto(std::string_view path, const fs::path& keep) const
{
    const std::optional<fs::path> host = paths_.toHost(path);
    const std::optional<fs::path> relative = paths_.belowDrive(path);
    struct stat st {};
    if (!host || !relative || ::lstat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const fs::path target = keep / *relative;
    if (!makeFolders(target.parent_path()))
        return false;
    // RENAME_NOREPLACE makes the check for an existing target and the move one step; a taken name
    // fails and the original stays.
    if (::renameat2(AT_FDCWD, host->c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    // Another file system: a copy with the file's owner and mode, then the original goes.
    std::string bytes;
    if (!readWholeFile(*host, bytes).ok())
        return false;
    try {
        if (!writeNewFile(target, bytes, st.st_mode & 0777, FileOwner{st.st_uid, st.st_gid}))
            return false;
    } catch (const FileWriteError&) {
        return false;
    }
    return ::unlink(host->c_str()) == 0;
}

bool FileSystem::copyFile(std::string_view from, std::string_view to) const
{
    // Only the content is copied: an existing target keeps its own owner and mode, and a new one
    // does not take over those of the source.
    auto source = paths_.toHost(from);
    auto target = paths_.toHost(to);
    if (!source || !target)
        return false;
    std::string bytes;
    if (!readWholeFile(*source, bytes).ok())
        return false;
    try {
        writeFileAtomically(*target, bytes);
    } catch (const FileWriteError&) {
        return false;
    }
    return true;
}

// An empty file gives an empty string; nothing means that it could not be mapped or read.
std::optional<std::string> FileSystem::readFile(std::string_view path) const
{
    auto host = paths_.toHost(path);
    std::string bytes;
    if (!host || !readWholeFile(*host, bytes).ok())
        return std::nullopt;
    return bytes;
}

std::string FileSystem::systemDirectory() const
{
    // Wine's Windows folder is always C:\windows; without a prefix this names nothing.
    return "C:\\windows\\system32";
}

std::string FileSystem::programFolder() const
{
    std::string folder = paths_.toWindows(programFile_.parent_path());
    // Without a prefix toWindows gives a host path, which takes "/". A drive's root comes back as
    // "C:\" and gets no second separator.
    char separator = folder.size() >= 2 && folder[1] == ':' ? '\\' : '/';
    if (folder.empty() || folder.back() != separator)
        folder += separator;
    return folder;
}

}  // namespace vexil::files
