#pragma once

#include <vexil/registry/hive.h>
#include <vexil/result.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexil::registry {

enum class RootKey { currentUser, localMachine };
enum class Access { readOnly, readWrite };

// A failed registry read or write; message() is the text for the user, valueName() the value's
// name as stored data ("Invalid data type for '%s'", "Failed to set data for '%s'").
class RegistryError : public std::runtime_error {
public:
    RegistryError(const std::string& format, std::string valueName);
    const std::string& valueName() const { return valueName_; }

private:
    std::string valueName_;
};

enum class StoreFailureKind {
    noPrefix,        // no prefix at `path`
    wineRunning,     // Wine runs in the prefix at `path`, so a write would be undone
    readOnly,        // a save on a store opened for reading (`path`: the prefix, if any)
    unreadableFile,  // the registry file `path` cannot be read: `problem` says why
    unparsableFile,  // the registry file `path` is broken at `line`: `problem`
    unwritableFile,  // the registry file `path` cannot be written: `failedFile` and `problem` say why
    busy,            // another run holds the lock of the prefix at `path` and did not end in time
};

// What stopped a store, as data: a program words it for its users.
struct StoreFailure {
    StoreFailureKind kind = StoreFailureKind::readOnly;
    std::filesystem::path path{};
    int line = 0;
    std::filesystem::path failedFile{};
    std::string problem{};
};

// What opening or saving a store gives: the value, or what stopped it. Nothing was written by
// the failing operation.
template <typename T>
using StoreResult = Result<T, StoreFailure>;

// A plain account of the failure, one sentence without its full stop: "Cannot read the registry
// file "…"", and so on. Programs add what it means for their run.
std::string describeStoreFailure(const StoreFailure& failure);

// A store failure raised where the registry class raises its errors (closing a key whose save
// fails), and by a program that shows it in its error box. what() is a plain account of the
// failure, or the text a program chose for it.
class RegistryStoreError : public std::runtime_error {
public:
    explicit RegistryStoreError(StoreFailure failure);
    RegistryStoreError(StoreFailure failure, const std::string& message);

    const StoreFailure& failure() const { return failure_; }

private:
    StoreFailure failure_;
};

// A hive written while Wine started in its prefix, in the moment between the last look and the
// rename: that Wine may write its own copy back when it saves. `backup` holds the hive as it was.
struct WineStartedWhileSaving {
    std::filesystem::path file;
    std::filesystem::path backup;
};

// Where the hives of one registry access live. Opened for one run: a read-write store writes a
// changed hive when asked (save) and keeps a backup of the file before its first write.
class RegistryStore {
public:
    virtual ~RegistryStore() = default;
    virtual Hive& hive(RootKey root) = 0;
    // Writes the hive out when it has changes.
    virtual StoreResult<void> save(RootKey root) = 0;
    virtual bool writable() const = 0;
    virtual FileTime now() const { return fileTimeNow(); }
    // The saves that Wine may undo (see WineStartedWhileSaving); none for a store without Wine.
    virtual std::vector<WineStartedWhileSaving> wineStartedWhileSaving() const { return {}; }
    // The folder that keeps the files a run removes, so that they can be put back; nothing where
    // the store has no place for them (they are deleted).
    virtual std::optional<std::filesystem::path> removedFilesFolder() const { return std::nullopt; }
};

// The changes of one run, held in memory until they are committed: the Registry objects that
// work on a transaction save nothing when they close a key, and commit() writes each changed
// hive of the underlying store once. A transaction that is never committed writes nothing.
class RegistryTransaction : public RegistryStore {
public:
    explicit RegistryTransaction(RegistryStore& store) : store_(store) {}

    Hive& hive(RootKey root) override { return store_.hive(root); }
    StoreResult<void> save(RootKey) override { return StoreResult<void>::success(); }
    bool writable() const override { return store_.writable(); }
    FileTime now() const override { return store_.now(); }
    std::vector<WineStartedWhileSaving> wineStartedWhileSaving() const override
    {
        return store_.wineStartedWhileSaving();
    }
    std::optional<std::filesystem::path> removedFilesFolder() const override { return store_.removedFilesFolder(); }

    bool hasChanges() const;
    // Saves the changed hives, the machine hive first. A hive whose save failed is not written,
    // and neither is one after it.
    StoreResult<void> commit();
    // How many hives the commits so far have written.
    int savedHives() const { return savedHives_; }

private:
    RegistryStore& store_;
    int savedHives_ = 0;
};

// Registry access in the shape of the platform's registry class: a root key, one open key at a
// time, string values. Keys are opened, never created. Closing a key asks the store to save its
// hive when a value changed (a RegistryTransaction puts that off until it is committed).
class Registry {
public:
    explicit Registry(RegistryStore& store);
    // Closes the open key; a save that fails here is dropped (the error that ended the work is
    // the one to show, and the file stays as it was).
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    void setRootKey(RootKey root);

    // Opens an existing key, relative to the open one unless it starts with "\". In a 64-bit
    // prefix, HKEY_LOCAL_MACHINE\SOFTWARE is looked up first as a 32-bit program sees it
    // (SOFTWARE\Wow6432Node), then as it is.
    bool openKey(const std::string& key);
    // Saves the hive if it changed. Throws RegistryStoreError.
    void closeKey();
    bool hasCurrentKey() const { return open_; }
    const std::string& currentPath() const { return path_; }

    std::vector<std::string> getValueNames() const;
    bool valueExists(const std::string& name) const;
    // A string of either string type as stored, without expanding references; "" for a missing
    // value. Other types: RegistryError "Invalid data type for '%s'".
    std::string readString(const std::string& name) const;
    // Writes a plain string value. RegistryError "Failed to set data for '%s'" when no key is
    // open or the store is read-only.
    void writeString(const std::string& name, const std::string& value);
    bool deleteValue(const std::string& name);

private:
    RegistryStore& store_;
    RootKey root_ = RootKey::currentUser;
    bool open_ = false;
    std::string path_;
    std::u16string key_;
};

}  // namespace vexil::registry
