#pragma once

// Where VexilInstaller keeps its settings file. Beside the program, named like it, as long as the
// program's folder can be written; an installed program (under /usr) cannot write there, so it
// keeps the file in the user's configuration folder instead, for reading and writing alike.

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace vexil::installer {

// Reads one environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// $XDG_CONFIG_HOME when it is set to an absolute path, else $HOME/.config (the home folder from
// the user database when HOME is not set either).
std::filesystem::path userConfigHome(const EnvironmentLookup& lookup);

// Whether this process may create and replace files in `folder`.
bool folderWritable(const std::filesystem::path& folder);

// The two decisions, which tests make themselves.
struct SettingsPlaces {
    std::function<bool(const std::filesystem::path& folder)> canWrite = folderWritable;
    std::function<std::filesystem::path()> configHome = [] {
        return userConfigHome([](const char* name) -> const char* { return std::getenv(name); });
    };
};

// `programFile` with the extension ".ini" when its folder can be written; otherwise that name in
// the folder "vexil" of the user's configuration folder.
std::filesystem::path settingsFileFor(const std::filesystem::path& programFile, const SettingsPlaces& places);

}  // namespace vexil::installer
