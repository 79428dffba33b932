#include "folder_settings.h"

#include <vexil/files/ini_file.h>

#include <system_error>

namespace vexil::installer {

namespace {

const char* const kSection = "Paths";

}  // namespace

Folders readFolders(const std::filesystem::path& settingsFile, const files::FileSystem& files)
{
    const std::string folder = files.programFolder();
    files::IniFile settings(settingsFile);
    return {settings.readString(kSection, "Vexil", folder),
            settings.readString(kSection, "DirectX", folder + "directx8")};
}

void writeFolders(const std::filesystem::path& settingsFile, const Folders& folders)
{
    // The user's configuration folder may not have a folder for us yet. Should it fail, writing
    // reports the file that could not be written.
    std::error_code ignored;
    std::filesystem::create_directories(settingsFile.parent_path(), ignored);
    files::IniFile settings(settingsFile);
    settings.writeString(kSection, "Vexil", folders.vexil);
    settings.writeString(kSection, "DirectX", folders.directX);
}

}  // namespace vexil::installer
