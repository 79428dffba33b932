/*
 * Keeps both hives in memory, parsed from two given texts, and saves by serializing a hive into
 * the text of its own slot, so no file is written.
 */
#include <vexil/registry/memory_store.h>

#include <stdexcept>

namespace vexil::registry {

namespace {

// The texts are a test's own fixtures: one that does not parse is a fault of the test.
Hive parsedFixture(std::string_view text, const char* fileName)
{
    Result<Hive, HiveParseFailure> parsed = Hive::parse(text, fileName);
    if (!parsed.ok)
        throw std::invalid_argument(parsed.error.message());
    return std::move(parsed.value);
}

}  // namespace

// The given texts also count as the saved ones, so savedText returns them unchanged until the
// first save.
MemoryRegistryStore::MemoryRegistryStore(std::string_view machineText, std::string_view userText, Access access)
    : machine_{parsedFixture(machineText, "system.reg"), std::string(machineText), 0},
      user_{parsedFixture(userText, "user.reg"), std::string(userText), 0},
      access_(access)
{
}

Hive& MemoryRegistryStore::hive(RootKey root)
{
    return slot(root).hive;
}

// Serializes and counts even when the hive has no changes, so saveCount tells how often a writable
// store was asked to save.
StoreResult<void> MemoryRegistryStore::save(RootKey root)
{
    if (!writable())
        return StoreResult<void>::failure({.kind = StoreFailureKind::readOnly});
    Slot& s = slot(root);
    s.text = s.hive.serialize();
    s.hive.markSaved();
    ++s.saves;
    return StoreResult<void>::success();
}

const std::string& MemoryRegistryStore::savedText(RootKey root) const
{
    return slot(root).text;
}

int MemoryRegistryStore::saveCount(RootKey root) const
{
    return slot(root).saves;
}

}  // namespace vexil::registry
