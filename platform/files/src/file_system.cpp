#include <vexil/files/file_system.h>

#include <vexil/files/atomic_file.h>
#include <vexil/files/new_file.h>
#include <vexil/files/write_target.h>

#include "path_walk.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

namespace {

Result<void> systemFailure(int error)
{
    return Result<void>::failure(std::strerror(error));
}

// The host path a Windows path names, or why there is none.
Result<fs::path> hostOf(const PathMapper& paths, std::string_view path)
{
    std::optional<fs::path> host = paths.toHost(path);
    if (!host)
        return Result<fs::path>::failure("\"" + std::string(path) + "\" lies on no drive");
    return Result<fs::path>::success(std::move(*host));
}

// The regular file at `host` itself (a link in its place is not followed), reached only
// through folders that were checked as a write checks them: a folder link that another user
// planted on the way is refused, and the file is then named relative to its checked folder.
struct PlacedFile {
    WriteTarget place;
    struct stat status;
};

Result<PlacedFile> regularFile(const fs::path& host)
{
    Result<WriteTarget> place = resolveWriteTarget(host, LastName::keep);
    if (!place.ok)
        return Result<PlacedFile>::failure(std::move(place.error));
    struct stat st {};
    if (::fstatat(place.value.folder.fd(), place.value.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Result<PlacedFile>::failure(std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return Result<PlacedFile>::failure("it is a link, not a file");
    if (S_ISDIR(st.st_mode))
        return Result<PlacedFile>::failure("it is a folder, not a file");
    if (!S_ISREG(st.st_mode))
        return Result<PlacedFile>::failure(notAFileReason(st.st_mode));
    return Result<PlacedFile>::success({std::move(place.value), st});
}

// Makes `folder` and the missing folders above it; each new one gets the owner of the folder it
// was made in, and is added to `made` (the topmost first). Refused where one of them is a link
// or no folder.
Result<void> makeFolders(const fs::path& folder, std::vector<fs::path>& made)
{
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Result<void>::success();
        return Result<void>::failure("\"" + folder.string() + "\" is no folder");
    }
    if (folder.parent_path() == folder)
        return systemFailure(ENOENT);
    VEXIL_TRY(makeFolders(folder.parent_path(), made));
    struct stat parent {};
    if (::lstat(folder.parent_path().c_str(), &parent) != 0)
        return systemFailure(errno);
    if (::mkdir(folder.c_str(), 0755) != 0) {
        const int error = errno;
        if (error == EEXIST && ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return Result<void>::success();
        return systemFailure(error);
    }
    made.push_back(folder);
    if (fileSystemUser() == 0) {
        // A folder that stays root's is still made; the fortified lchown must not be ignored by a cast.
        [[maybe_unused]] const int owned = ::lchown(folder.c_str(), parent.st_uid, parent.st_gid);
    }
    return Result<void>::success();
}

Result<std::string> readHostFile(const fs::path& host)
{
    std::string bytes;
    const FileRead read = readWholeFile(host, bytes);
    if (!read.ok)
        return Result<std::string>::failure(read.error.reason());
    return Result<std::string>::success(std::move(bytes));
}

}  // namespace

Result<void> FileSystem::deleteFile(std::string_view path) const
{
    VEXIL_TRY_ASSIGN(const fs::path host, hostOf(paths_, path));
    VEXIL_TRY_ASSIGN(const PlacedFile file, regularFile(host));
    if (::unlinkat(file.place.folder.fd(), file.place.name.c_str(), 0) != 0)
        return systemFailure(errno);
    return Result<void>::success();
}

Result<void> FileSystem::moveFileInto(std::string_view path, const fs::path& keep) const
{
    VEXIL_TRY_ASSIGN(const fs::path host, hostOf(paths_, path));
    const std::optional<fs::path> relative = paths_.belowDrive(path);
    if (!relative)
        return Result<void>::failure("\"" + std::string(path) + "\" lies on no drive");
    VEXIL_TRY_ASSIGN(const PlacedFile file, regularFile(host));
    const struct stat& st = file.status;
    const int folder = file.place.folder.fd();
    const char* name = file.place.name.c_str();
    const fs::path target = keep / *relative;
    // A file that stays where it is leaves no folders made for it behind.
    std::vector<fs::path> made;
    auto left = [&made](Result<void> failure) {
        for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
            ::rmdir(folder->c_str());
        return failure;
    };
    if (const Result<void> folders = makeFolders(target.parent_path(), made); !folders.ok)
        return left(folders);
    if (::renameat2(folder, name, AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return Result<void>::success();
    if (errno != EXDEV)
        return left(systemFailure(errno));
    // Another file system: a copy with the file's owner and mode, then the original goes. Read
    // from the checked folder too, through the descriptor's own name.
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return left(systemFailure(errno));
    const Result<std::string> read = readHostFile("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    if (!read.ok)
        return left(Result<void>::failure(read.error));
    const Result<NewFile, FileFailure> copied =
        writeNewFile(target, read.value, st.st_mode & 0777, FileOwner{st.st_uid, st.st_gid});
    if (!copied.ok)
        return left(Result<void>::failure(copied.error.reason));
    if (copied.value == NewFile::nameTaken)
        return left(systemFailure(EEXIST));
    if (::unlinkat(folder, name, 0) != 0) {
        // The original stays, so its copy goes: one file, in one place.
        const int error = errno;
        ::unlink(target.c_str());
        return left(systemFailure(error));
    }
    return Result<void>::success();
}

Result<void> FileSystem::copyFile(std::string_view from, std::string_view to) const
{
    VEXIL_TRY_ASSIGN(const fs::path source, hostOf(paths_, from));
    VEXIL_TRY_ASSIGN(const fs::path target, hostOf(paths_, to));
    VEXIL_TRY_ASSIGN(const std::string bytes, readHostFile(source));
    if (const Result<void, FileFailure> written = writeFileAtomically(target, bytes); !written.ok)
        return Result<void>::failure(written.error.reason);
    return Result<void>::success();
}

Result<std::string> FileSystem::readFile(std::string_view path) const
{
    VEXIL_TRY_ASSIGN(const fs::path host, hostOf(paths_, path));
    return readHostFile(host);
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
