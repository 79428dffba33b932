#include <vexil/registry/wine_prefix.h>

#include <vexil/files/atomic_file.h>

namespace vexil::registry {

namespace fs = std::filesystem;

std::string noPrefixMessage(const fs::path& prefix)
{
    return "No Wine prefix was found at \"" + prefix.string() +
           "\". Set WINEPREFIX to the prefix in which Delphi is installed.";
}

std::string wineRunningMessage(const fs::path& prefix)
{
    return "Wine is running in the prefix \"" + prefix.string() +
           "\" and would undo any change to its registry. Close all Windows programs of that prefix, "
           "stop Wine with \"wineserver -k\" and try again. Nothing was changed.";
}

namespace {

Hive loadHive(const fs::path& file, bool required, const fs::path& prefix)
{
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        if (required)
            throw RegistryStoreError(noPrefixMessage(prefix));
        return Hive();
    }
    std::optional<std::string> text = files::readWholeFile(file);
    if (!text)
        throw RegistryStoreError("Cannot read the registry file \"" + file.string() + "\". Nothing was changed.");
    try {
        return Hive::parse(*text, file.string());
    } catch (const HiveParseError& error) {
        throw RegistryStoreError("Cannot read the registry file \"" + error.file() + "\": line " +
                                 std::to_string(error.line()) + ": " + error.problem() + ". Nothing was changed.");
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
        throw RegistryStoreError(noPrefixMessage(prefix));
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
        throw RegistryStoreError(wineRunningMessage(prefix_));
}

void WinePrefixStore::save(RootKey root)
{
    Hive& changed = hive(root);
    if (!changed.modified())
        return;
    if (!writable())
        throw RegistryStoreError("The registry of \"" + prefix_.string() + "\" is open for reading only.");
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
        throw RegistryStoreError("Cannot write the registry file \"" + file.string() + "\" (" + error.file().string() +
                                 ": " + error.reason() + "). The file was left as it was.");
    }
    changed.markSaved();
}

}  // namespace vexil::registry
