#pragma once

#include <vexil/result.h>

#include <filesystem>
#include <vector>

#include <sys/types.h>

namespace vexil::files {

// Root working on a folder that belongs to another user (a Wine prefix) does it with that user's
// file-system identity, as package builders drop to the build user: while an OwnerIdentity
// holds, the calling thread's file-system user and group ids and its supplementary groups are
// the owner's, so its file operations reach only what the owner could reach and every file they
// make is the owner's. Other threads and the process's own ids are left alone. Elsewhere (not
// root, a folder of root's or of no one known) it changes nothing.
class OwnerIdentity {
public:
    OwnerIdentity() = default;
    ~OwnerIdentity();
    OwnerIdentity(OwnerIdentity&& other) noexcept;
    OwnerIdentity& operator=(OwnerIdentity&& other) noexcept;
    OwnerIdentity(const OwnerIdentity&) = delete;
    OwnerIdentity& operator=(const OwnerIdentity&) = delete;

    // Takes the identity of `folder`'s owner on this thread, where it applies (see above); a
    // thread that already works as another user keeps that identity. Fails, changing nothing,
    // when the identity cannot be taken.
    [[nodiscard]] static Result<OwnerIdentity> of(const std::filesystem::path& folder);

    // Whether this thread works as the owner while the object lives.
    bool active() const { return active_; }
    uid_t owner() const { return owner_; }

private:
    void restore() noexcept;

    bool active_ = false;
    uid_t owner_ = 0;
    uid_t savedUid_ = 0;
    gid_t savedGid_ = 0;
    std::vector<gid_t> savedGroups_;
};

}  // namespace vexil::files
