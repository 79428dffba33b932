/*
 * Gives access to one key at a time in one of two hives, on top of a store that loads and saves
 * them. Opening a key resolves its path and closes the key before it; reads and writes then go to
 * the hive in memory. Closing a key saves its hive if it was modified, which is why closing,
 * opening and changing the root can all throw a store error. A transaction looks at both hives
 * instead and saves those with changes. Store failures are turned into readable messages here as
 * well.
 */
#include <vexil/registry/registry.h>

#include "unicode.h"

namespace vexil::registry {

namespace {

// Replaces the first %s only and leaves a format without one as it is. The name is put in as plain
// text, so a %s inside it stays.
std::string formatWithName(const std::string& format, const std::string& name)
{
    std::string message = format;
    size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, name);
    return message;
}

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix)
{
    // The length is checked first, so a text shorter than the prefix is simply no match.
    return text.size() >= prefix.size() && compareNames(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace

// What failure.path means depends on the kind: the prefix folder for some, the hive file for
// others. For a failed write, failedFile names the file that caused it, which may be the lock or a
// backup.
std::string describeStoreFailure(const StoreFailure& failure)
{
    switch (failure.kind) {
    case StoreFailureKind::noPrefix:
        return "No Wine prefix at \"" + failure.path.string() + "\"";
    case StoreFailureKind::wineRunning:
        return "Wine is running in the prefix \"" + failure.path.string() + "\"";
    case StoreFailureKind::readOnly:
        // A store without a folder, such as the one in memory, reports no path.
        if (failure.path.empty())
            return "The registry is open for reading only.";
        return "The registry of \"" + failure.path.string() + "\" is open for reading only.";
    case StoreFailureKind::unreadableFile:
        return "Cannot read the registry file \"" + failure.path.string() + "\"" +
               (failure.problem.empty() ? std::string() : ": " + failure.problem);
    case StoreFailureKind::unparsableFile:
        return "Cannot read the registry file \"" + failure.path.string() + "\": line " + std::to_string(failure.line) +
               ": " + failure.problem;
    case StoreFailureKind::unwritableFile:
        return "Cannot write the registry file \"" + failure.path.string() + "\" (" + failure.failedFile.string() +
               ": " + failure.problem + ")";
    case StoreFailureKind::busy:
        return "Another run is working on the prefix \"" + failure.path.string() + "\"";
    }
    return {};
}

// The failure is passed on as a copy, so its message can be built from it whichever argument is
// evaluated first.
RegistryStoreError::RegistryStoreError(StoreFailure failure)
    : RegistryStoreError(failure, describeStoreFailure(failure))
{
}

RegistryStoreError::RegistryStoreError(StoreFailure failure, const std::string& message)
    : std::runtime_error(message), failure_(std::move(failure))
{
}

// The base class is set up before the member, so the message is made while valueName still holds
// its text.
RegistryError::RegistryError(const std::string& format, std::string valueName)
    : std::runtime_error(formatWithName(format, valueName)), valueName_(std::move(valueName))
{
}

bool RegistryTransaction::hasChanges() const
{
    return store_.hive(RootKey::localMachine).modified() || store_.hive(RootKey::currentUser).modified();
}

// The machine hive goes first, and a failed save ends the commit. A machine hive saved before the
// user hive fails stays saved; savedHives_ tells how many got through.
StoreResult<void> RegistryTransaction::commit()
{
    for (RootKey root : {RootKey::localMachine, RootKey::currentUser})
        if (store_.hive(root).modified()) {
            VEXIL_TRY(store_.save(root));
            ++savedHives_;
        }
    return StoreResult<void>::success();
}

Registry::Registry(RegistryStore& store) : store_(store) {}

Registry::~Registry()
{
    // An exception leaving a destructor would end the program, so a failed save is dropped here. A
    // caller that has to know about it closes the key beforehand.
    try {
        closeKey();
    } catch (const std::exception&) {
    }
}

void Registry::setRootKey(RootKey root)
{
    // Comes before the new root is set, because closeKey saves the hive that root_ names.
    closeKey();
    root_ = root;
}

// A leading backslash makes the path start at the root; otherwise it continues from the open key:
// with Software\A open, "B" means Software\A\B. When no key is found, the result is false and the
// current key stays open.
bool Registry::openKey(const std::string& key)
{
    std::string full = key;
    if (!full.empty() && full.front() == '\\')
        full.erase(0, 1);
    else if (open_ && !path_.empty())
        full = path_ + "\\" + full;
    while (!full.empty() && full.back() == '\\')
        full.pop_back();

    Hive& hive = store_.hive(root_);
    std::u16string wanted = toUtf16(full);
    std::vector<std::u16string> candidates;
    const std::u16string software = u"SOFTWARE\\";
    // In a 64-bit machine hive the Wow6432Node branch is tried first: Software\Foo is looked up as
    // Software\Wow6432Node\Foo, then as written. A path already in that branch is not redirected
    // again, which matters for relative paths, since path_ holds the redirected form.
    if (root_ == RootKey::localMachine && hive.is64Bit() && startsWithIgnoringCase(wanted, software) &&
        !startsWithIgnoringCase(wanted, u"SOFTWARE\\Wow6432Node"))
        candidates.push_back(wanted.substr(0, software.size()) + u"Wow6432Node\\" + wanted.substr(software.size()));
    candidates.push_back(wanted);

    for (const std::u16string& candidate : candidates) {
        if (hive.keyExists(candidate)) {
            // Done only once the new key is known to exist. If the save in it throws, no key is
            // open afterwards.
            closeKey();
            open_ = true;
            key_ = candidate;
            path_ = toUtf8(candidate);
            return true;
        }
    }
    return false;
}

void Registry::closeKey()
{
    if (!open_)
        return;
    // The state is cleared before the save, so the key counts as closed even when saving throws,
    // and a second call does nothing.
    open_ = false;
    key_.clear();
    path_.clear();
    if (!store_.hive(root_).modified())
        return;
    if (StoreResult<void> saved = store_.save(root_); !saved.ok)
        throw RegistryStoreError(std::move(saved.error));
}

std::vector<std::string> Registry::getValueNames() const
{
    std::vector<std::string> names;
    if (!open_)
        return names;
    // The default value appears in the list as an empty name.
    for (const HiveValue* value : store_.hive(root_).values(key_))
        names.push_back(toUtf8(value->name));
    return names;
}

bool Registry::valueExists(const std::string& name) const
{
    return open_ && store_.hive(root_).findValue(key_, toUtf16(name)) != nullptr;
}

std::string Registry::readString(const std::string& name) const
{
    const HiveValue* value = open_ ? store_.hive(root_).findValue(key_, toUtf16(name)) : nullptr;
    // No open key, a missing value and a value without data all read as an empty string. This
    // comes before the type check, so an empty value of another type does not throw.
    if (!value || value->data.empty())
        return {};
    if (value->type != regSz && value->type != regExpandSz)
        throw RegistryError("Invalid data type for '%s'", name);
    // Up to the first 0; a final odd byte is no character.
    return utf8OfStringData(value->data);
}

void Registry::writeString(const std::string& name, const std::string& value)
{
    // Values of a hive's root are not ours to write.
    if (!open_ || key_.empty() || !store_.writable())
        throw RegistryError("Failed to set data for '%s'", name);
    // Changes only the hive in memory. The file follows when the key is closed or the transaction
    // commits.
    store_.hive(root_).setString(key_, toUtf16(name), toUtf16(value), store_.now());
}

// Reports a closed key or a read-only store as false, where writeString throws.
bool Registry::deleteValue(const std::string& name)
{
    if (!open_ || !store_.writable())
        return false;
    return store_.hive(root_).deleteValue(key_, toUtf16(name), store_.now());
}

}  // namespace vexil::registry
