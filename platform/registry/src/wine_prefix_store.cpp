/*
 * Loads the two registry files of a Wine prefix and writes changed hives back, with a backup made
 * before the first write of each. Opening for writing takes the prefix lock, makes sure no Wine
 * server runs and only then reads the files, so what is read cannot be changed by another run
 * holding the same lock. Each save checks for Wine again, backs up, replaces the file and marks
 * the hive as saved, in that order. The state read at opening is kept so that a backup need not
 * read an untouched file twice. Backup names and the folder name for removed files share one time
 * stamp.
 */
#include <vexil/registry/wine_prefix.h>

#include <vexil/files/atomic_file.h>
#include <vexil/files/new_file.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexil::registry {

namespace fs = std::filesystem;

namespace {

// Device and inode tell whether it is the same file, size and times whether its content was
// touched. The change time also moves when someone sets the modification time back.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// A missing file is a failure only when it is required; otherwise the result is an empty hive, and
// asRead stays without a kept text. A file that is there but cannot be read or parsed is a failure
// either way.
StoreResult<Hive> loadHive(const fs::path& file, bool required, const fs::path& prefix, WinePrefixStore::AsRead& asRead)
{
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        if (required)
            return StoreResult<Hive>::failure({.kind = StoreFailureKind::noPrefix, .path = prefix});
        return StoreResult<Hive>::success(Hive());
    }
    std::string text;
    const files::FileRead read = files::readWholeFile(file, text);
    if (!read.ok)
        return StoreResult<Hive>::failure(
            {.kind = StoreFailureKind::unreadableFile, .path = file, .problem = read.error.reason()});
    // The status that came with the read, which backUp later compares with the file on disk.
    asRead.identity = read.value.status;
    // One copy of the text: the hive's views show it, and the backup is made of it.
    auto shared = std::make_shared<const std::string>(std::move(text));
    Result<Hive, HiveParseFailure> parsed = Hive::parse(shared, file.string());
    if (!parsed.ok)
        return StoreResult<Hive>::failure({.kind = StoreFailureKind::unparsableFile,
                                           .path = parsed.error.file,
                                           .line = parsed.error.line,
                                           .problem = parsed.error.problem});
    // Kept only after parsing succeeded. The hive shares the same string, so handing over this
    // pointer leaves its views valid.
    asRead.text = std::move(shared);
    asRead.kept = true;
    return StoreResult<Hive>::success(std::move(parsed.value));
}

}  // namespace

// The time is taken once, so every name made from backupStamp carries the same stamp however long
// the run lasts.
WinePrefixStore::WinePrefixStore(fs::path prefix, Access access, WineServerPlaces places)
    : prefix_(std::move(prefix)), access_(access), places_(std::move(places)), runTime_(std::time(nullptr))
{
}

StoreResult<std::unique_ptr<WinePrefixStore>> WinePrefixStore::open(const fs::path& prefix, Access access,
                                                                    WineServerPlaces places,
                                                                    std::chrono::milliseconds lockWait)
{
    std::error_code ec;
    if (!fs::is_directory(prefix, ec))
        return Failure<StoreFailure>{{.kind = StoreFailureKind::noPrefix, .path = prefix}};
    std::unique_ptr<WinePrefixStore> store(new WinePrefixStore(prefix, access, std::move(places)));
    // A store opened for reading takes no lock and may be opened while Wine runs.
    if (access == Access::readWrite) {
        // The lock comes before the check and the loading. On any later failure the store is
        // destroyed, and its lock is released with it.
        VEXIL_TRY_ASSIGN(store->lock_, PrefixLock::take(prefix, store->fileOf(RootKey::currentUser), lockWait));
        VEXIL_TRY(store->refuseWhileWineRuns());
    }
    // system.reg must exist for the folder to count as a prefix, while a missing user.reg gives an
    // empty hive.
    VEXIL_TRY_ASSIGN(store->machine_,
                     loadHive(store->fileOf(RootKey::localMachine), true, prefix, store->machineAsRead_));
    VEXIL_TRY_ASSIGN(store->user_, loadHive(store->fileOf(RootKey::currentUser), false, prefix, store->userAsRead_));
    return StoreResult<std::unique_ptr<WinePrefixStore>>::success(std::move(store));
}

fs::path WinePrefixStore::fileOf(RootKey root) const
{
    return prefix_ / (root == RootKey::localMachine ? "system.reg" : "user.reg");
}

Hive& WinePrefixStore::hive(RootKey root)
{
    return root == RootKey::localMachine ? machine_ : user_;
}

// A running Wine server holds the registry in memory and writes its own copy back, which would
// undo a change made to the files.
StoreResult<void> WinePrefixStore::refuseWhileWineRuns() const
{
    if (wineServerRunning(prefix_, places_))
        return StoreResult<void>::failure({.kind = StoreFailureKind::wineRunning, .path = prefix_});
    return StoreResult<void>::success();
}

std::string WinePrefixStore::backupStamp() const
{
    std::tm local{};
    ::localtime_r(&runTime_, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    return stamp;
}

// Returns the path of the new backup, or no path when there was no file to back up. The text kept
// from opening is used up by the first call, so a later call for the same hive reads the file from
// disk.
Result<std::optional<fs::path>, files::FileFailure> WinePrefixStore::backUp(const fs::path& file, AsRead& asRead)
{
    using Backup = Result<std::optional<fs::path>, files::FileFailure>;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return Backup::success(std::nullopt);  // a hive that did not exist yet has nothing to keep
    // The file as it is now: the text read at opening when nothing has touched it since.
    std::shared_ptr<const std::string> kept;
    std::string reread;
    if (asRead.kept && S_ISREG(st.st_mode) && sameFile(st, asRead.identity)) {
        kept = std::move(asRead.text);
    } else {
        const files::FileRead read = files::readWholeFile(file, reread);
        if (!read.ok)
            return Failure<files::FileFailure>{
                {file, "the old file cannot be read for its backup: " + read.error.reason()}};
    }
    // Lets go of the kept text and identity. The local kept, or reread, still owns the bytes that
    // old shows, so both must stay in scope until the backup is written.
    asRead = AsRead{};
    const std::string_view old = kept ? std::string_view(*kept) : std::string_view(reread);

    const std::string base = file.string() + "." + backupStamp();
    // Every earlier backup stays: a name that is taken gets the next counter. Whoever may read
    // the hive may read its backup, and nobody else.
    for (int counter = 1; counter < 10000; ++counter) {
        // The first name has no counter, the second ends in -2.bak, the third in -3.bak.
        fs::path backup = base + (counter == 1 ? "" : "-" + std::to_string(counter)) + ".bak";
        // Only the permission bits of the hive are carried over, together with its owner and
        // group. A failure to write returns at once; a result other than written moves on to the
        // next name.
        VEXIL_TRY_ASSIGN(const files::NewFile made,
                         files::writeNewFile(backup, old, st.st_mode & 0777, files::FileOwner{st.st_uid, st.st_gid}));
        if (made == files::NewFile::written) {
            backups_.push_back(backup);
            return Backup::success(std::move(backup));
        }
    }
    return Failure<files::FileFailure>{{base + ".bak", "every backup name of this second is taken"}};
}

std::optional<fs::path> WinePrefixStore::removedFilesFolder() const
{
    if (userBackup_) {
        std::string name = userBackup_->string();
        // Swaps the four characters of ".bak" for ".removed", so the folder matches its backup,
        // counter included: a name ending in -2.bak becomes one ending in -2.removed.
        name.replace(name.size() - 4, 4, ".removed");
        return fs::path(name);
    }
    // Without a backup of the user hive the name is built from the same stamp, but has no counter.
    return fileOf(RootKey::currentUser).string() + "." + backupStamp() + ".removed";
}

StoreResult<void> WinePrefixStore::save(RootKey root)
{
    Hive& changed = hive(root);
    // Comes before the check for write access, so saving an unchanged hive succeeds in a read-only
    // store too.
    if (!changed.modified())
        return StoreResult<void>::success();
    if (!writable())
        return StoreResult<void>::failure({.kind = StoreFailureKind::readOnly, .path = prefix_});
    // Wine may have been started since the store was opened.
    VEXIL_TRY(refuseWhileWineRuns());

    const fs::path file = fileOf(root);
    bool& backedUp = root == RootKey::localMachine ? machineBackedUp_ : userBackedUp_;
    std::optional<fs::path>& backup = root == RootKey::localMachine ? machineBackup_ : userBackup_;
    // Read before backedUp is set below, so the failure branch knows whether the backup was made
    // by this very call.
    const bool firstWrite = !backedUp;
    auto unwritable = [&](const files::FileFailure& failure) {
        return StoreResult<void>::failure({.kind = StoreFailureKind::unwritableFile,
                                           .path = file,
                                           .failedFile = failure.file,
                                           .problem = failure.reason});
    };
    if (firstWrite) {
        auto made = backUp(file, root == RootKey::localMachine ? machineAsRead_ : userAsRead_);
        if (!made.ok)
            return unwritable(made.error);
        backup = std::move(made.value);
        // Set even when there was no file to back up. Otherwise the next save would take the file
        // written by this run for the user's old one.
        backedUp = true;
    }
    // Runs after the backup exists and before the hive's file is replaced.
    if (beforeWrite_)
        beforeWrite_();
    if (const Result<void, files::FileFailure> written = files::writeFileAtomically(file, changed.serialize());
        !written.ok) {
        // A backup of a file that stays as it was keeps nothing worth keeping.
        if (firstWrite && backup) {
            ::unlink(backup->c_str());
            // With the path out of the list and the flag cleared, the next save makes a new
            // backup. It reads the file again for that, since backUp has let go of the kept text.
            std::erase(backups_, *backup);
            backup.reset();
            backedUp = false;
        }
        return unwritable(written.error);
    }
    // Only after the file is in place: a save that failed leaves the hive modified, so it can be
    // tried again.
    changed.markSaved();
    // A Wine that started between the look above and the rename has the old hive in memory.
    if (wineServerRunning(prefix_, places_))
        lateWine_.push_back({file, backup.value_or(fs::path())});
    // The save counts as done even if Wine was found running. lateWine_ then holds the file and
    // its backup, with an empty path if there is none.
    return StoreResult<void>::success();
}

}  // namespace vexil::registry
