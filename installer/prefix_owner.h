#pragma once

#include <vexil/files/owner_identity.h>

#include <filesystem>

namespace vexil::installer {

// Root working on another user's prefix: this thread's file operations as the prefix's owner
// while the object lives (files::OwnerIdentity); nothing changes elsewhere or for an empty
// prefix. Throws std::runtime_error, changing nothing, when the identity cannot be taken.
files::OwnerIdentity actAsPrefixOwner(const std::filesystem::path& prefix);
// The same for a file that lies inside the prefix; a file elsewhere is the running user's.
files::OwnerIdentity actAsPrefixOwnerFor(const std::filesystem::path& file, const std::filesystem::path& prefix);

}  // namespace vexil::installer
