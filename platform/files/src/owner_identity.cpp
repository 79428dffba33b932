#include <vexil/files/owner_identity.h>

#include <vexil/files/write_target.h>

#include "path_walk.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexil::files {

namespace fs = std::filesystem;

namespace {

// The kernel's call sets the groups of the calling thread only; the C library's wrapper would
// set them in every thread of the process.
int setThreadGroups(const std::vector<gid_t>& groups)
{
    return static_cast<int>(::syscall(SYS_setgroups, groups.size(), groups.data()));
}

std::vector<gid_t> threadGroups()
{
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
    if (count > 0 && ::getgroups(count, groups.data()) < 0)
        groups.clear();
    return groups;
}

// The owner's primary group and every group it belongs to, from the user database; a user
// it does not know gets the folder's group alone.
std::pair<gid_t, std::vector<gid_t>> groupsOf(uid_t uid, gid_t folderGroup)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {folderGroup, {folderGroup}};
    int count = 32;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0)
            count = 0;
    }
    groups.resize(static_cast<size_t>(count));
    if (groups.empty())
        groups.push_back(found->pw_gid);
    return {found->pw_gid, groups};
}

}  // namespace

OwnerIdentity::~OwnerIdentity()
{
    restore();
}

OwnerIdentity::OwnerIdentity(OwnerIdentity&& other) noexcept
    : active_(other.active_),
      owner_(other.owner_),
      savedUid_(other.savedUid_),
      savedGid_(other.savedGid_),
      savedGroups_(std::move(other.savedGroups_))
{
    other.active_ = false;
}

OwnerIdentity& OwnerIdentity::operator=(OwnerIdentity&& other) noexcept
{
    if (this != &other) {
        restore();
        active_ = other.active_;
        owner_ = other.owner_;
        savedUid_ = other.savedUid_;
        savedGid_ = other.savedGid_;
        savedGroups_ = std::move(other.savedGroups_);
        other.active_ = false;
    }
    return *this;
}

void OwnerIdentity::restore() noexcept
{
    if (!active_)
        return;
    active_ = false;
    ::setfsuid(savedUid_);
    ::setfsgid(savedGid_);
    (void)setThreadGroups(savedGroups_);
}

Result<OwnerIdentity> OwnerIdentity::of(const std::filesystem::path& folder)
{
    OwnerIdentity identity;
    if (::geteuid() != 0 || fileSystemUser() != 0)
        return Result<OwnerIdentity>::success(std::move(identity));
    // The folder is found as the writers find their files, so that a link planted on the way
    // cannot lend its target's owner (or root's own identity) to the run: a link of another user
    // than root is refused, not followed.
    fs::path path = folder;
    while (path.has_parent_path() && !path.has_filename() && path != path.root_path())
        path = path.parent_path();
    Result<WriteTarget> place = resolveWriteTarget(path, LastName::follow);
    if (!place.ok) {
        if (place.error.find("owned by another user") != std::string::npos)
            return Result<OwnerIdentity>::failure(place.error);
        return Result<OwnerIdentity>::success(std::move(identity));
    }
    struct stat st {};
    if (::fstatat(place.value.folder.fd(), place.value.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid == 0)
        return Result<OwnerIdentity>::success(std::move(identity));

    const auto [group, groups] = groupsOf(st.st_uid, st.st_gid);
    identity.savedGroups_ = threadGroups();
    if (setThreadGroups(groups) != 0)
        return Result<OwnerIdentity>::failure("the groups of user " + std::to_string(st.st_uid) +
                                              " cannot be taken: " + std::strerror(errno));
    identity.savedGid_ = static_cast<gid_t>(::setfsgid(group));
    identity.savedUid_ = static_cast<uid_t>(::setfsuid(st.st_uid));
    identity.active_ = true;
    identity.owner_ = st.st_uid;
    // The calls answer with the old ids whether or not they worked: ask again.
    if (fileSystemUser() != st.st_uid || static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) != group) {
        identity.restore();
        return Result<OwnerIdentity>::failure("the identity of user " + std::to_string(st.st_uid) + " cannot be taken");
    }
    return Result<OwnerIdentity>::success(std::move(identity));
}

}  // namespace vexil::files
