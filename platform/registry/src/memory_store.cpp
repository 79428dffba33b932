#include <vexil/registry/memory_store.h>

namespace vexil::registry {

MemoryRegistryStore::MemoryRegistryStore(std::string_view machineText, std::string_view userText, Access access)
    : machine_{Hive::parse(machineText, "system.reg"), std::string(machineText), 0},
      user_{Hive::parse(userText, "user.reg"), std::string(userText), 0},
      access_(access)
{
}

Hive& MemoryRegistryStore::hive(RootKey root)
{
    return slot(root).hive;
}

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
