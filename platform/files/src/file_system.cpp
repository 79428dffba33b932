#include <vexil/files/file_system.h>

#include <vexil/files/atomic_file.h>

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
    if (type == fs::file_type::not_found || type == fs::file_type::directory || type == fs::file_type::none)
        return std::nullopt;
    return fs::path(std::move(found->host));
}

bool FileSystem::deleteFile(std::string_view path) const
{
    auto host = paths_.toHost(path);
    std::error_code ec;
    if (!host || !fs::is_regular_file(fs::symlink_status(*host, ec)))
        return false;
    return fs::remove(*host, ec) && !ec;
}

bool FileSystem::copyFile(std::string_view from, std::string_view to) const
{
    auto source = paths_.toHost(from);
    auto target = paths_.toHost(to);
    if (!source || !target)
        return false;
    std::optional<std::string> bytes = readWholeFile(*source);
    if (!bytes)
        return false;
    try {
        writeFileAtomically(*target, *bytes);
    } catch (const FileWriteError&) {
        return false;
    }
    return true;
}

std::optional<std::string> FileSystem::readFile(std::string_view path) const
{
    auto host = paths_.toHost(path);
    if (!host)
        return std::nullopt;
    return readWholeFile(*host);
}

std::string FileSystem::systemDirectory() const
{
    // Wine's Windows folder is always C:\windows; without a prefix this names nothing.
    return "C:\\windows\\system32";
}

std::string FileSystem::programFolder() const
{
    std::string folder = paths_.toWindows(programFile_.parent_path());
    char separator = folder.size() >= 2 && folder[1] == ':' ? '\\' : '/';
    if (folder.empty() || folder.back() != separator)
        folder += separator;
    return folder;
}

}  // namespace vexil::files
