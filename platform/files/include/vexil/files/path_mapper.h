#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexil::files {

// Whether the prefix runs 64-bit Windows; a 32-bit program there sees C:\windows\system32 as
// the host folder drive_c/windows/syswow64.
enum class PrefixArch { win32, win64 };

struct Drive {
    char letter;                   // upper case: 'C'
    std::filesystem::path target;  // the host folder the drive stands for
};

// What the lookups of many paths in a short while (one installer run) learn about the disk:
// each folder's listing, the kind of each path met, the current folder's Windows name. A
// case-insensitive lookup then lists a folder once instead of once per path. The answers are
// those of the disk when first asked, so a cache is for a time in which nothing else changes
// the folders it has seen.
class LookupCache {
public:
    LookupCache();
    ~LookupCache();
    LookupCache(const LookupCache&) = delete;
    LookupCache& operator=(const LookupCache&) = delete;

    // The kind of the file a host path names, links followed; fs::file_type::not_found when
    // there is none.
    std::filesystem::file_type typeOf(const std::string& hostPath);

    struct Data;

private:
    friend class PathMapper;
    std::unique_ptr<Data> d;
};

// Windows paths to host paths and back, the way Wine sees them: drives are the links in the
// prefix's dosdevices folder ("c:" -> ../drive_c, "z:" -> /). Without a prefix, paths are host
// paths, with "\" taken as "/".
class PathMapper {
public:
    PathMapper() = default;
    PathMapper(std::filesystem::path prefix, PrefixArch arch);

    bool hasPrefix() const { return prefix_.has_value(); }
    const std::optional<std::filesystem::path>& prefix() const { return prefix_; }
    PrefixArch arch() const { return arch_; }

    // The prefix's drives in letter order; empty without a prefix.
    std::vector<Drive> drives() const;
    // The prefix's own drives, targets with links resolved: drive_c, and the drive links in
    // dosdevices that the prefix's owner made (a link of anyone else may lead anywhere). Empty
    // without a prefix.
    std::vector<Drive> ownDrives() const;
    // Whether a Windows path names a file of the prefix's own drives `own` (ownDrives(), asked
    // once for many paths): its drive letter is one of them, and the host file `host` it names
    // (the links of its folders resolved) lies in that same drive.
    static bool onOwnDrive(const std::vector<Drive>& own, std::string_view windowsPath,
                           const std::filesystem::path& host);

    // The host path a Windows path names. Drive letters and path components are found without
    // regard to case where the exact spelling does not exist; "." and ".." are resolved within
    // the drive. Nothing when the drive does not exist or the path cannot be mapped (UNC).
    // With a cache, what it knows is used and what is learnt is kept in it.
    std::optional<std::filesystem::path> toHost(std::string_view windowsPath, LookupCache* cache = nullptr) const;

    // toHost, and whether every part of the host path exists (links followed).
    struct Lookup {
        std::string host;  // the host path's native text
        bool exists = false;
    };
    std::optional<Lookup> lookUp(std::string_view windowsPath, LookupCache* cache = nullptr) const;

    // Where a path lies below its drive, named as the drive's folder in a prefix is:
    // "C:\dir\..\Dir\x.bpl" gives "drive_c/Dir/x.bpl", its components as found on disk.
    // Nothing for a path without a drive letter, a drive itself, or one that cannot be mapped.
    std::optional<std::filesystem::path> belowDrive(std::string_view windowsPath) const;

    // The Windows path of a host path: under the drive with the longest matching target.
    // Without a prefix, or when no drive holds the path, the host path itself.
    std::string toWindows(const std::filesystem::path& hostPath) const;

private:
    // componentCount: the number of path components below the drive, when it has a drive.
    std::optional<Lookup> lookUp(std::string_view windowsPath, LookupCache* cache, size_t* componentCount) const;

    std::optional<std::filesystem::path> prefix_;
    PrefixArch arch_ = PrefixArch::win32;
};

// True when two file or key names are equal without regard to case.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vexil::files
