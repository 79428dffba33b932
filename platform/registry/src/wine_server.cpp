#include <vexil/registry/wine_prefix.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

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

WineServerPlaces WineServerPlaces::forThisProcess()
{
    WineServerPlaces places;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        places.tmp = tmp;
    places.uid = static_cast<unsigned>(::getuid());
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

}  // namespace

std::vector<fs::path> wineServerFolders(const fs::path& prefix, const WineServerPlaces& places)
{
    std::vector<fs::path> folders;
    struct stat st {};
    if (::stat(prefix.c_str(), &st) != 0)
        return folders;
    char name[64];
    std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));

    std::error_code ec;
    fs::path runUser = places.runUser / std::to_string(places.uid);
    if (fs::is_directory(runUser, ec))
        folders.push_back(runUser / "wine" / name);
    if (std::string root = debianServerRoot(prefix); !root.empty())
        folders.push_back(places.tmp / root / name);
    folders.push_back(places.upstreamTmp / (".wine-" + std::to_string(places.uid)) / name);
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
    return false;
}

}  // namespace vexil::registry
