#include "path_walk.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexil::files {

namespace {

// As many links in one lookup as the kernel follows.
constexpr int maxLinks = 40;

int openPath(int folder, const char* name, int flags)
{
    return openRetrying(folder, name, flags | O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

Result<WriteTarget> failure(int error)
{
    return Result<WriteTarget>::failure(std::strerror(error));
}

}  // namespace

int openRetrying(int folder, const char* name, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::openat(folder, name, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

uid_t fileSystemUser()
{
    // An id that no one has changes nothing and yields the current one.
    return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
}

bool PathWalk::enter(std::string_view path)
{
    std::deque<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            names.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    // The rest of the path after this part: "a/b" in place of link "l" of "l/c" is "a/b/c".
    // A path that ends in a folder stays one whatever a link in its last place says.
    if (names_.empty())
        endsInFolder_ = endsInFolder_ || path.ends_with('/') ||
                        (!names.empty() && (names.back() == "." || names.back() == ".."));
    names.insert(names.end(), names_.begin(), names_.end());
    names_ = std::move(names);
    if (path.starts_with('/')) {
        here_ = FolderHandle(openPath(AT_FDCWD, "/", O_DIRECTORY));
        return here_.fd() >= 0;
    }
    return true;
}

Result<WriteTarget> PathWalk::toFile(std::string_view path, LastName last)
{
    if (path.empty())
        return failure(ENOENT);
    here_ = FolderHandle(openPath(AT_FDCWD, ".", O_DIRECTORY));
    if (here_.fd() < 0 || !enter(path))
        return failure(errno);

    while (!names_.empty()) {
        const std::string name = std::move(names_.front());
        names_.pop_front();
        const bool isLast = names_.empty() && !endsInFolder_;
        if (name == ".")
            continue;
        const int fd = openPath(here_.fd(), name.c_str(), 0);
        if (fd < 0) {
            if (errno == ENOENT && isLast)
                return Result<WriteTarget>::success({std::move(here_), name});
            return failure(errno);
        }
        FolderHandle found(fd);
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return failure(errno);
        if (S_ISLNK(st.st_mode) && !(isLast && last == LastName::keep)) {
            if (st.st_uid != trusted_ && st.st_uid != 0)
                return Result<WriteTarget>::failure(isLast ? "it is a link owned by another user"
                                                           : "a folder on the way is a link owned by another user");
            if (++links_ > maxLinks)
                return failure(ELOOP);
            // The text of the link that was checked, read through its own descriptor.
            std::string text(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(fd, "", text.data(), text.size());
            if (length < 0)
                return failure(errno);
            text.resize(static_cast<std::size_t>(length));
            if (!enter(text))
                return failure(errno);
            continue;
        }
        if (isLast)
            return Result<WriteTarget>::success({std::move(here_), name});
        if (!S_ISDIR(st.st_mode))
            return failure(ENOTDIR);
        here_ = std::move(found);
    }
    return Result<WriteTarget>::failure(notAFileReason(S_IFDIR));
}

}  // namespace vexil::files
