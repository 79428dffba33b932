/*
 * Lets the caller work on a prefix as its owner for as long as it keeps the returned object.
 * actAsPrefixOwnerFor first decides whether a file lies in the prefix and, if so, hands over to
 * actAsPrefixOwner.
 */
#include "prefix_owner.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace vexil::installer {

namespace fs = std::filesystem;

files::OwnerIdentity actAsPrefixOwner(const std::filesystem::path& prefix)
{
    if (prefix.empty())
        return {};
    Result<files::OwnerIdentity> identity = files::OwnerIdentity::of(prefix);
    if (!identity.ok)
        throw std::runtime_error("Cannot work as the owner of the prefix \"" + prefix.string() +
                                 "\": " + identity.error + ". Nothing was changed.");
    return std::move(identity.value);
}

files::OwnerIdentity actAsPrefixOwnerFor(const std::filesystem::path& file, const std::filesystem::path& prefix)
{
    if (prefix.empty())
        return {};
    std::error_code ec;
    const fs::path inside = fs::weakly_canonical(file, ec);
    const fs::path top = fs::weakly_canonical(prefix, ec);
    // Compares whole path components: with the prefix /w/.wine, the file /w/.wine2/a is outside,
    // though its text begins the same.
    if (ec || std::mismatch(top.begin(), top.end(), inside.begin(), inside.end()).first != top.end())
        return {};
    return actAsPrefixOwner(prefix);
}

}  // namespace vexil::installer
