#pragma once

#include <vexil/files/atomic_file.h>
#include <vexil/files/path_mapper.h>
#include <vexil/registry/prefix_lock.h>
#include <vexil/registry/registry.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace vexil::registry {

// The Wine prefix a Windows program would run in: WINEPREFIX, else ~/.wine.
std::filesystem::path locateWinePrefix();

// 64-bit when the machine hive says "#arch=win64"; 32-bit otherwise or when it cannot be read.
files::PrefixArch readPrefixArch(const std::filesystem::path& prefix);

// The real user id of this process.
unsigned currentUserId();

// Where a running wineserver keeps its folder (see wineServerFolders), and where its process
// can be seen.
struct WineServerPlaces {
    std::filesystem::path runUser = "/run/user";  // <runUser>/<uid>/wine
    std::filesystem::path tmp = "/tmp";           // ${TMPDIR:-/tmp}/<name from $prefix/wineserver>
    std::filesystem::path upstreamTmp = "/tmp";   // /tmp/.wine-<uid>
    unsigned uid = 0;
    std::filesystem::path proc = "/proc";   // the processes, each with its "cwd" link
    unsigned processUid = currentUserId();  // whose processes may be a server of ours

    static WineServerPlaces forThisProcess();
};

// Every folder that a wineserver for this prefix may use: server-<dev>-<ino> (the prefix
// folder's device and inode in lower-case hex) under each place that applies.
std::vector<std::filesystem::path> wineServerFolders(const std::filesystem::path& prefix,
                                                     const WineServerPlaces& places);
// True while a wineserver holds the write lock on "lock" in one of those folders, or while a
// process of `places.processUid` works in a folder named like the prefix's server folder,
// wherever that folder lies (a server started with another TMPDIR works in its own folder).
// The lock is only asked about (F_GETLK) and /proc is only read; nothing is created and no
// socket is touched.
bool wineServerRunning(const std::filesystem::path& prefix, const WineServerPlaces& places);
// The ids of the processes of `places.processUid` whose working folder is named like the
// prefix's server folder.
std::vector<int> wineServerProcesses(const std::filesystem::path& prefix, const WineServerPlaces& places);

// The registry of a Wine prefix: system.reg (HKEY_LOCAL_MACHINE) and user.reg
// (HKEY_CURRENT_USER), both read when the store opens. A read-write store refuses to open, and
// to save, while Wine runs in the prefix; it writes a changed hive through a temporary file and
// a rename, keeping its owner, group and mode. Before the first write of a hive, the store copies
// the old file to a new backup "<name>.<local date and time of the run>.bak" (for example
// user.reg.2026-12-16-101530.bak, then ...-101530-2.bak when that name is taken), with the hive's
// owner, group and permission bits; a backup is never overwritten, and is removed again only
// when the write it was made for did not happen. Right after a write the store looks for Wine
// once more, and reports a Wine that started in between (wineStartedWhileSaving).
// A read-write store holds the prefix's lock (PrefixLock) from before its first read until it
// is destroyed, so that two writing runs on one prefix follow each other.
class WinePrefixStore : public RegistryStore {
public:
    static constexpr std::chrono::milliseconds defaultLockWait{10'000};

    // Refused: no prefix there, another run holding the lock for longer than `lockWait`
    // (read-write), Wine running (read-write), a file that cannot be read or parsed.
    static StoreResult<std::unique_ptr<WinePrefixStore>>
    open(const std::filesystem::path& prefix, Access access,
         WineServerPlaces places = WineServerPlaces::forThisProcess(),
         std::chrono::milliseconds lockWait = defaultLockWait);

    Hive& hive(RootKey root) override;
    StoreResult<void> save(RootKey root) override;
    bool writable() const override { return access_ == Access::readWrite; }

    const std::filesystem::path& prefix() const { return prefix_; }
    std::filesystem::path fileOf(RootKey root) const;

    // The time that names this store's backups; the moment it was opened unless set.
    void setRunTime(std::time_t when) { runTime_ = when; }
    // Called between the last look for Wine and the write of a hive: where tests start a Wine in
    // that moment.
    void setBeforeWrite(std::function<void()> hook) { beforeWrite_ = std::move(hook); }
    // The backups this store has made, in the order made.
    const std::vector<std::filesystem::path>& backups() const { return backups_; }
    std::vector<WineStartedWhileSaving> wineStartedWhileSaving() const override { return lateWine_; }
    // "user.reg.<date and time>.removed" beside the user hive's backup of this run (the same
    // name but for ".removed" in place of ".bak"), for the files that a run removes.
    std::optional<std::filesystem::path> removedFilesFolder() const override;

    // A hive file's text as read at opening and what the file was then (stat), kept for its
    // backup until the first write.
    struct AsRead {
        bool kept = false;
        std::shared_ptr<const std::string> text;  // shared with the hive parsed from it
        struct ::stat identity {};
    };

private:
    WinePrefixStore(std::filesystem::path prefix, Access access, WineServerPlaces places);
    StoreResult<void> refuseWhileWineRuns() const;
    // Makes the backup of `file` and returns its name, or nothing when there is no file yet.
    Result<std::optional<std::filesystem::path>, files::FileFailure> backUp(const std::filesystem::path& file,
                                                                            AsRead& asRead);
    std::string backupStamp() const;

    std::filesystem::path prefix_;
    Access access_;
    PrefixLock lock_;
    WineServerPlaces places_;
    std::time_t runTime_;
    Hive machine_, user_;
    bool machineBackedUp_ = false, userBackedUp_ = false;
    std::optional<std::filesystem::path> machineBackup_, userBackup_;
    std::vector<WineStartedWhileSaving> lateWine_;
    std::function<void()> beforeWrite_;
    AsRead machineAsRead_, userAsRead_;
    std::vector<std::filesystem::path> backups_;
};

}  // namespace vexil::registry
