/*
 * Follows symbolic links from a path to the file a write should replace, stopping with a reason at
 * a link that neither the effective user nor root owns, and words why a file mode other than a
 * regular file's is refused; an empty reason means no objection.
 */
#include <vexil/files/write_target.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace vexil::files {

namespace fs = std::filesystem;

WriteTarget resolveWriteTarget(const fs::path& file)
{
    // As many links in a row as the kernel follows.
    constexpr int maxLinks = 40;
    const uid_t self = ::geteuid();
    fs::path current = file;
    // The extra round looks at what the fortieth link names; a forty-first, or a loop, ends in
    // ELOOP.
    for (int links = 0; links <= maxLinks; ++links) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return {current, {}};  // not there yet, or no link: the write itself decides
        if (st.st_uid != self && st.st_uid != 0)
            return {current, "it is a link owned by another user"};
        std::error_code ec;
        const fs::path named = fs::read_symlink(current, ec);
        if (ec)
            return {current, ec.message()};
        // A relative link counts from its own folder: /a/x naming b/y gives /a/b/y.
        current = named.is_absolute() ? named : current.parent_path() / named;
    }
    return {file, std::strerror(ELOOP)};
}

std::string notAFileReason(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return "a folder is in the way";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a file";
    if (S_ISFIFO(mode))
        return "it is a pipe, not a file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a file";
    return "it is not a file";
}

}  // namespace vexil::files
