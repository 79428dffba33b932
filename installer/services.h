#pragma once

#include "install_engine.h"
#include "settings_location.h"

#include <vexil/files/file_system.h>

#include <filesystem>

namespace vexil::installer {

// What the window works on: the files as a Windows program sees them (which also names the
// program file), the registry of the Wine prefix, and where the settings file may go.
struct Services {
    files::FileSystem files;
    RegistryOpener openRegistry;
    SettingsPlaces settingsPlaces{};
    // The Wine prefix worked on (its owner's identity is used by root); empty: none named.
    std::filesystem::path prefix{};
};

// The environment of the real program: the Wine prefix `prefix`, or when empty the one from
// WINEPREFIX or ~/.wine, its drives when it has them (host paths otherwise), and its registry files.
Services programServices(const std::filesystem::path& programFile, const std::filesystem::path& prefix = {});

}  // namespace vexil::installer
