/*
 * Turns registry failures into the sentences that the user reads. storeFailureMessage picks the
 * full message by the kind of failure, while notWrittenLine builds the shorter closing line of a
 * log. Both start from the store's own description where it is enough and add what became of the
 * registry.
 */
#include "run_messages.h"

#include <vexil/registry/wine_prefix.h>

#include <chrono>

namespace vexil::installer {

std::string noPrefixMessage(const std::filesystem::path& prefix)
{
    return "No Wine prefix was found at \"" + prefix.string() +
           "\". Set WINEPREFIX to the prefix in which Delphi is installed.";
}

// The store's description serves as the first half of the sentence, so the text added here has to
// go on from it grammatically.
std::string wineRunningMessage(const std::filesystem::path& prefix)
{
    return registry::describeStoreFailure({.kind = registry::StoreFailureKind::wineRunning, .path = prefix}) +
           " and would undo any change to its registry. Close all Windows programs of that prefix, "
           "stop Wine with \"wineserver -k\" and try again. Nothing was changed.";
}

std::string storeFailureMessage(const registry::StoreFailure& failure)
{
    switch (failure.kind) {
    case registry::StoreFailureKind::noPrefix:
        return noPrefixMessage(failure.path);
    case registry::StoreFailureKind::wineRunning:
        return wineRunningMessage(failure.path);
    case registry::StoreFailureKind::busy:
        return busyMessage(failure.path);
    case registry::StoreFailureKind::readOnly:
        return registry::describeStoreFailure(failure);
    case registry::StoreFailureKind::unreadableFile:
    case registry::StoreFailureKind::unparsableFile:
        return registry::describeStoreFailure(failure) + ". Nothing was changed.";
    // Speaks of this one file only: a run writes several hives one after the other, so an earlier
    // one may already be changed when this one fails.
    case registry::StoreFailureKind::unwritableFile:
        return registry::describeStoreFailure(failure) + ". The file was left as it was.";
    }
    return registry::describeStoreFailure(failure);
}

// The cast to whole seconds cuts off fractions: a wait of 1500 ms would be reported as 1 second.
std::string busyMessage(const std::filesystem::path& prefix)
{
    // The wait the store gives the lock, so that the words follow it.
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(registry::WinePrefixStore::defaultLockWait);
    return "Another run is working on this prefix (\"" + prefix.string() + "\") and did not finish within " +
           std::to_string(waited.count()) + " seconds. Try again when it is done. Nothing was changed.";
}

std::string lateWineMessage(const registry::WineStartedWhileSaving& late)
{
    return "Wine started while the registry file \"" + late.file.string() +
           "\" was written. It may undo the change when it saves its registry. The file as it was before is kept "
           "in \"" +
           late.backup.string() + "\".";
}

// anyWritten chooses only the opening words; the reason is the same either way. With it false, a
// failure on /w/user.reg with the problem "disk full" gives: Nothing was changed: the registry
// file "/w/user.reg" cannot be written (disk full).
std::string notWrittenLine(const registry::StoreFailure& failure, bool anyWritten)
{
    std::string why;
    switch (failure.kind) {
    case registry::StoreFailureKind::wineRunning:
        why = registry::describeStoreFailure(failure) + ".";
        break;
    case registry::StoreFailureKind::unwritableFile:
        why = "the registry file \"" + failure.path.string() + "\" cannot be written (" + failure.problem + ").";
        break;
    case registry::StoreFailureKind::noPrefix:
    case registry::StoreFailureKind::readOnly:
    case registry::StoreFailureKind::unreadableFile:
    case registry::StoreFailureKind::unparsableFile:
    case registry::StoreFailureKind::busy:
        why = registry::describeStoreFailure(failure);
        break;
    }
    return (anyWritten ? "Not every change was written: " : "Nothing was changed: ") + why;
}

}  // namespace vexil::installer
