#include <vexil/registry/wine_prefix.h>

#include <vexil/files/atomic_file.h>

namespace vexil::registry {

namespace fs = std::filesystem;

namespace {

Hive loadHive(const fs::path& file, bool required, const fs::path& prefix)
{
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        if (required)
            throw RegistryStoreError({.kind = StoreFailureKind::noPrefix, .path = prefix});
        return Hive();
    }
    std::optional<std::string> text = files::readWholeFile(file);
    if (!text)
        throw RegistryStoreError({.kind = StoreFailureKind::unreadableFile, .path = file});
    try {
        return Hive::parse(*text, file.string());
    } catch (const HiveParseError& error) {
        throw RegistryStoreError({.kind = StoreFailureKind::unparsableFile,
                                  .path = error.file(),
                                  .line = error.line(),
                                  .problem = error.problem()});
    }
}

}  // namespace

WinePrefixStore::WinePrefixStore(fs::path prefix, Access access, WineServerPlaces places)
    : prefix_(std::move(prefix)), access_(access), places_(std::move(places))
{
}

std::unique_ptr<WinePrefixStore> WinePrefixStore::open(const fs::path& prefix, Access access, WineServerPlaces places)
{
    std::error_code ec;
    if (!fs::is_directory(prefix, ec))
        throw RegistryStoreError({.kind = StoreFailureKind::noPrefix, .path = prefix});
    std::unique_ptr<WinePrefixStore> store(new WinePrefixStore(prefix, access, std::move(places)));
    if (access == Access::readWrite)
        store->refuseWhileWineRuns();
    store->machine_ = loadHive(store->fileOf(RootKey::localMachine), true, prefix);
    store->user_ = loadHive(store->fileOf(RootKey::currentUser), false, prefix);
    return store;
}

fs::path WinePrefixStore::fileOf(RootKey root) const
{
    return prefix_ / (root == RootKey::localMachine ? "system.reg" : "user.reg");
}

Hive& WinePrefixStore::hive(RootKey root)
{
    return root == RootKey::localMachine ? machine_ : user_;
}

void WinePrefixStore::refuseWhileWineRuns() const
{
    if (wineServerRunning(prefix_, places_))
        throw RegistryStoreError({.kind = StoreFailureKind::wineRunning, .path = prefix_});
}

void WinePrefixStore::save(RootKey root)
{
    Hive& changed = hive(root);
    if (!changed.modified())
        return;
    if (!writable())
        throw RegistryStoreError({.kind = StoreFailureKind::readOnly, .path = prefix_});
    // Wine may have been started since the store was opened.
    refuseWhileWineRuns();

    const fs::path file = fileOf(root);
    try {
        bool& backedUp = root == RootKey::localMachine ? machineBackedUp_ : userBackedUp_;
        if (!backedUp) {
            std::optional<std::string> old = files::readWholeFile(file);
            if (!old)
                throw files::FileWriteError(file, "the old file cannot be read for its backup");
            files::writeFileAtomically(file.string() + ".bak", *old);
            backedUp = true;
        }
        files::writeFileAtomically(file, changed.serialize());
    } catch (const files::FileWriteError& error) {
        throw RegistryStoreError({.kind = StoreFailureKind::unwritableFile,
                                  .path = file,
                                  .failedFile = error.file(),
                                  .problem = error.reason()});
    }
    changed.markSaved();
}

}  // namespace vexil::registry
