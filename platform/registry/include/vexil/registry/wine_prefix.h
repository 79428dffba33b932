#pragma once

#include <vexil/files/path_mapper.h>
#include <vexil/registry/registry.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vexil::registry {

// The Wine prefix a Windows program would run in: WINEPREFIX, else ~/.wine.
std::filesystem::path locateWinePrefix();

// 64-bit when the machine hive says "#arch=win64"; 32-bit otherwise or when it cannot be read.
files::PrefixArch readPrefixArch(const std::filesystem::path& prefix);

// Where a running wineserver keeps its folder (see wineServerFolders).
struct WineServerPlaces {
    std::filesystem::path runUser = "/run/user";  // <runUser>/<uid>/wine
    std::filesystem::path tmp = "/tmp";           // ${TMPDIR:-/tmp}/<name from $prefix/wineserver>
    std::filesystem::path upstreamTmp = "/tmp";   // /tmp/.wine-<uid>
    unsigned uid = 0;

    static WineServerPlaces forThisProcess();
};

// Every folder that a wineserver for this prefix may use: server-<dev>-<ino> (the prefix
// folder's device and inode in lower-case hex) under each place that applies.
std::vector<std::filesystem::path> wineServerFolders(const std::filesystem::path& prefix, const WineServerPlaces& places);
// True while a wineserver holds the write lock on "lock" in one of those folders. The lock is
// only asked about (F_GETLK); nothing is created and no socket is touched.
bool wineServerRunning(const std::filesystem::path& prefix, const WineServerPlaces& places);

// The registry of a Wine prefix: system.reg (HKEY_LOCAL_MACHINE) and user.reg
// (HKEY_CURRENT_USER), both read when the store opens. A read-write store refuses to open, and
// to save, while Wine runs in the prefix; it writes a changed hive through a temporary file and
// a rename, after copying the old file to "<name>.bak" once per store.
class WinePrefixStore : public RegistryStore {
public:
    // Throws RegistryStoreError: no prefix there, Wine running (read-write), a file that cannot
    // be read or parsed.
    static std::unique_ptr<WinePrefixStore> open(const std::filesystem::path& prefix, Access access,
                                                 WineServerPlaces places = WineServerPlaces::forThisProcess());

    Hive& hive(RootKey root) override;
    void save(RootKey root) override;
    bool writable() const override { return access_ == Access::readWrite; }

    const std::filesystem::path& prefix() const { return prefix_; }
    std::filesystem::path fileOf(RootKey root) const;

private:
    WinePrefixStore(std::filesystem::path prefix, Access access, WineServerPlaces places);
    void refuseWhileWineRuns() const;

    std::filesystem::path prefix_;
    Access access_;
    WineServerPlaces places_;
    Hive machine_, user_;
    bool machineBackedUp_ = false, userBackedUp_ = false;
};

}  // namespace vexil::registry
