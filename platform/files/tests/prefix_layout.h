#pragma once

#include <filesystem>

// The folders and drive links every Wine prefix has: drive_c with its two system folders,
// c: -> ../drive_c and z: -> /.
inline void makePrefixLayout(const std::filesystem::path& prefix)
{
    namespace fs = std::filesystem;
    fs::create_directories(prefix / "dosdevices");
    fs::create_directories(prefix / "drive_c/windows/system32");
    fs::create_directories(prefix / "drive_c/windows/syswow64");
    fs::create_directory_symlink("../drive_c", prefix / "dosdevices/c:");
    fs::create_directory_symlink("/", prefix / "dosdevices/z:");
}
