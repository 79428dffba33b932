#include "services.h"

#include <vexil/registry/wine_prefix.h>

namespace vexil::installer {

namespace fs = std::filesystem;

Services programServices(const fs::path& programFile, const fs::path& chosenPrefix)
{
    const fs::path prefix = chosenPrefix.empty() ? registry::locateWinePrefix() : chosenPrefix;
    std::error_code ec;
    // Without a prefix there are no drives: the folders are host paths, and a run reports that
    // no prefix was found.
    files::PathMapper paths = fs::is_directory(prefix / "dosdevices", ec)
                                  ? files::PathMapper(prefix, registry::readPrefixArch(prefix))
                                  : files::PathMapper();
    return Services{
        files::FileSystem(std::move(paths), programFile),
        [prefix](registry::Access access) -> registry::StoreResult<std::unique_ptr<registry::RegistryStore>> {
            return registry::WinePrefixStore::open(prefix, access);
        },
        SettingsPlaces{}, prefix};
}

}  // namespace vexil::installer
