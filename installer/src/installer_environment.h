#pragma once

#include "Main.h"

#include <filesystem>

namespace vexil::installer {

// The environment of the real program: the Wine prefix from WINEPREFIX or ~/.wine, its drives
// when it has them (host paths otherwise), and its registry files.
InstallerEnvironment programEnvironment(const std::filesystem::path& programFile);

}  // namespace vexil::installer
