#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexil::files {

// Whether the prefix runs 64-bit Windows; a 32-bit program there sees C:\windows\system32 as
// the host folder drive_c/windows/syswow64.
enum class PrefixArch { win32, win64 };

struct Drive {
    char letter;                    // upper case: 'C'
    std::filesystem::path target;   // the host folder the drive stands for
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

    // The host path a Windows path names. Drive letters and path components are found without
    // regard to case where the exact spelling does not exist; "." and ".." are resolved within
    // the drive. Nothing when the drive does not exist or the path cannot be mapped (UNC).
    std::optional<std::filesystem::path> toHost(std::string_view windowsPath) const;

    // The Windows path of a host path: under the drive with the longest matching target.
    // Without a prefix, or when no drive holds the path, the host path itself.
    std::string toWindows(const std::filesystem::path& hostPath) const;

private:
    std::optional<std::filesystem::path> prefix_;
    PrefixArch arch_ = PrefixArch::win32;
};

// True when two file or key names are equal without regard to case.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vexil::files
