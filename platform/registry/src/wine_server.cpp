#include <vexil/registry/wine_prefix.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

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

files::PrefixArch readPrefixArch(const fs::path& prefix)
{
    // The option sits in the header, before the first key.
    std::ifstream in(prefix / "system.reg");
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
    std::ifstream in(prefix / "wineserver");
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
    std::error_code ec;
    for (fs::directory_iterator it(places.proc, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (!isProcessId(pid))
            continue;
        struct stat owner {};
        if (!everyone && (::stat(it->path().c_str(), &owner) != 0 || owner.st_uid != places.processUid))
            continue;
        std::error_code linkError;
        const fs::path cwd = fs::read_symlink(it->path() / "cwd", linkError);
        // A server whose folder was removed under it (its TMPDIR deleted) still runs.
        if (!linkError && (cwd.filename() == *name || cwd.filename() == deleted))
            found.push_back(std::stoi(pid));
    }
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
        int fd = ::open((folder / "lock").c_str(), O_RDONLY | O_CLOEXEC);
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
