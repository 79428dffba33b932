#include "settings_location.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace vexil::installer {

namespace fs = std::filesystem;

namespace {

fs::path homeFromUserDatabase()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

}  // namespace

fs::path userConfigHome(const EnvironmentLookup& lookup)
{
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    if (const char* xdg = lookup("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return xdg;
    const char* home = lookup("HOME");
    const fs::path base = home && *home ? fs::path(home) : homeFromUserDatabase();
    return base / ".config";
}

bool folderWritable(const fs::path& folder)
{
    // Creating and renaming files needs write and search permission on the folder; access() also
    // answers "no" on a read-only file system, also for root.
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

fs::path settingsFileFor(const fs::path& programFile, const SettingsPlaces& places)
{
    fs::path beside = programFile;
    beside.replace_extension(".ini");
    if (places.canWrite(programFile.parent_path()))
        return beside;
    return places.configHome() / "vexil" / beside.filename();
}

}  // namespace vexil::installer
