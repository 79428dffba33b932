#pragma once

// The two folders the installer remembers in its settings file, section "Paths".

#include <vexil/files/file_system.h>

#include <filesystem>
#include <string>

namespace vexil::installer {

struct Folders {
    std::string vexil;    // the kit's source folder, as the window's field shows it
    std::string directX;  // the fixed DirectX headers
};

// The remembered folders; where none is remembered, the program's folder and its "directx8".
Folders readFolders(const std::filesystem::path& settingsFile, const files::FileSystem& files);

// Remembers the folders, creating the settings file's folder when needed.
void writeFolders(const std::filesystem::path& settingsFile, const Folders& folders);

}  // namespace vexil::installer
