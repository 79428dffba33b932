#pragma once

#include <vexil/registry/registry.h>

#include <string>
#include <string_view>

namespace vexil::registry {

// Both hives in memory, filled from the text Wine writes. save() keeps the serialised text, so a
// test sees exactly what would have gone to disk, and counts the saves.
class MemoryRegistryStore : public RegistryStore {
public:
    // The texts must parse (they are a test's fixtures); throws std::invalid_argument otherwise.
    MemoryRegistryStore(std::string_view machineText, std::string_view userText, Access access = Access::readWrite);

    Hive& hive(RootKey root) override;
    StoreResult<void> save(RootKey root) override;
    bool writable() const override { return access_ == Access::readWrite; }
    FileTime now() const override { return now_; }

    // The text of the last save; before any, the text it was filled from.
    const std::string& savedText(RootKey root) const;
    int saveCount(RootKey root) const;

private:
    struct Slot {
        Hive hive;
        std::string text;
        int saves = 0;
    };
    Slot& slot(RootKey root) { return root == RootKey::localMachine ? machine_ : user_; }
    const Slot& slot(RootKey root) const { return root == RootKey::localMachine ? machine_ : user_; }

    Slot machine_, user_;
    Access access_;
    FileTime now_ = 0x1dd8c9000000000ULL;
};

}  // namespace vexil::registry
