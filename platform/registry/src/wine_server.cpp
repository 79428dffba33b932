#include <vexil/registry/wine_prefix.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexil::registry {

namespace fs = std::filesystem;

fs::path locateWinePrefix()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return fs::path(prefix);
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* entry = ::getpwuid(::getuid()))
            home = entry->pw_dir;
    }
    return fs::path(home ? home : "/") / ".wine";
}

namespace {

// A descriptor of `file` when it is a regular file, else -1. O_NONBLOCK: a pipe or a device
// planted under the name would otherwise hold the open (or the first read) for ever; it is
// refused by its type before anything is read.
int openRegularFile(const fs::path& file, int flags)
{
    int fd;
    do
        fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Up to `limit` bytes from the start of a regular file; empty when it is none.
std::string readHead(const fs::path& file, int flags, std::size_t limit)
{
    const int fd = openRegularFile(file, flags);
    if (fd < 0)
        return {};
    std::string text(limit, '\0');
    std::size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, text.data() + got, limit - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return text;
}

}  // namespace

files::PrefixArch readPrefixArch(const fs::path& prefix)
{
    // The option sits in the header, before the first key. A linked hive is followed, as Wine does.
    std::istringstream in(readHead(prefix / "system.reg", 0, 64 * 1024));
    std::string line;
    for (int i = 0; i < 16 && std::getline(in, line) && !line.starts_with("["); ++i) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "#arch=win64")
            return files::PrefixArch::win64;
    }
    return files::PrefixArch::win32;
}

unsigned currentUserId()
{
    return static_cast<unsigned>(::getuid());
}

WineServerPlaces WineServerPlaces::forThisProcess()
{
    WineServerPlaces places;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        places.tmp = tmp;
    places.uid = currentUserId();
    places.processUid = places.uid;
    return places;
}

namespace {

// The folder name that Debian's Wine keeps in $prefix/wineserver; only a plain name is used,
// so the file cannot point the check anywhere else.
std::string debianServerRoot(const fs::path& prefix)
{
    std::istringstream in(readHead(prefix / "wineserver", O_NOFOLLOW, 4096));
    std::string name;
    std::getline(in, name);
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return {};
    return name;
}

// "server-<dev>-<ino>" of the prefix folder, as Wine names the server's folder.
std::optional<std::string> serverFolderName(const fs::path& prefix)
{
    struct stat st {};
    if (::stat(prefix.c_str(), &st) != 0)
        return std::nullopt;
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return std::string(name);
}

// A process id: a folder of /proc named with digits only.
bool isProcessId(const std::string& text)
{
    return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::vector<int> wineServerProcesses(const fs::path& prefix, const WineServerPlaces& places)
{
    std::vector<int> found;
    const std::optional<std::string> name = serverFolderName(prefix);
    if (!name)
        return found;
    // Root may work on anyone's prefix, so every user's Wine counts; anyone else can see the
    // working folders of their own processes only.
    const bool everyone = places.processUid == 0;
    const std::string deleted = *name + " (deleted)";
    // Every process is asked each time a hive is written: through the folder's descriptor, one
    // or two questions each (owner, link), no path built.
    DIR* folder = ::opendir(places.proc.c_str());
    if (!folder)
        return found;
    const int procFd = ::dirfd(folder);
    std::string target(256, '\0');
    while (const dirent* entry = ::readdir(folder)) {
        const std::string pid = entry->d_name;
        if (!isProcessId(pid))
            continue;
        struct stat owner {};
        if (!everyone && (::fstatat(procFd, pid.c_str(), &owner, 0) != 0 || owner.st_uid != places.processUid))
            continue;
        const std::string link = pid + "/cwd";
        ssize_t length;
        while ((length = ::readlinkat(procFd, link.c_str(), target.data(), target.size())) ==
               static_cast<ssize_t>(target.size()))
            target.resize(2 * target.size());  // it may not have fitted
        if (length < 0)
            continue;
        // A server whose folder was removed under it (its TMPDIR deleted) still runs.
        const std::string_view cwd(target.data(), static_cast<size_t>(length));
        const size_t slash = cwd.rfind('/');
        const std::string_view last = slash == std::string_view::npos ? cwd : cwd.substr(slash + 1);
        if (last == *name || last == deleted)
            found.push_back(std::stoi(pid));
    }
    ::closedir(folder);
    return found;
}

std::vector<fs::path> wineServerFolders(const fs::path& prefix, const WineServerPlaces& places)
{
    std::vector<fs::path> folders;
    const std::optional<std::string> found = serverFolderName(prefix);
    if (!found)
        return folders;
    const std::string& name = *found;

    std::error_code ec;
    fs::path runUser = places.runUser / std::to_string(places.uid);
    if (fs::is_directory(runUser, ec))
        folders.push_back(runUser / "wine" / name);
    if (std::string root = debianServerRoot(prefix); !root.empty())
        folders.push_back(places.tmp / root / name);
    folders.push_back(places.upstreamTmp / (".wine-" + std::to_string(places.uid)) / name);
    // The prefix's owner runs its Wine, and that need not be who runs us (root, say).
    struct stat prefixStatus {};
    if (::stat(prefix.c_str(), &prefixStatus) == 0 && prefixStatus.st_uid != places.uid) {
        const std::string owner = std::to_string(prefixStatus.st_uid);
        if (fs::is_directory(places.runUser / owner, ec))
            folders.push_back(places.runUser / owner / "wine" / name);
        folders.push_back(places.upstreamTmp / (".wine-" + owner) / name);
    }
    return folders;
}

bool wineServerRunning(const fs::path& prefix, const WineServerPlaces& places)
{
    for (const fs::path& folder : wineServerFolders(prefix, places)) {
        // Wine's lock is a regular file that it makes itself; anything else under the name (a
        // link, a pipe that would hold the open for ever) is no server's lock.
        int fd = openRegularFile(folder / "lock", O_NOFOLLOW);
        if (fd < 0)
            continue;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 0;
        int result = ::fcntl(fd, F_GETLK, &lock);
        ::close(fd);
        // When the question cannot be answered, assume the server runs: writing under a live
        // server is what must never happen.
        if (result != 0 || lock.l_type != F_UNLCK)
            return true;
    }
    return !wineServerProcesses(prefix, places).empty();
}

}  // namespace vexil::registry
