/*
 * Offers and copies two DLLs that lie in a folder under the program's own, with both functions
 * building the source path through sourceFolder.
 */
#include "libraries.h"

#include <string>

namespace vexil::installer {

namespace {

const char* const kLibraries[] = {"D3DX81ab.dll", "MPPSDK.dll"};

std::string sourceFolder(const files::FileSystem& files)
{
    // Joined without a separator, so programFolder() has to end in a backslash.
    return files.programFolder() + "DLLs\\";
}

}  // namespace

bool librariesAvailable(const files::FileSystem& files)
{
    return files.fileExists(sourceFolder(files) + kLibraries[0]);
}

void copyLibraries(const files::FileSystem& files)
{
    const std::string source = sourceFolder(files);
    std::string system = files.systemDirectory();
    if (system.empty() || system.back() != '\\')
        system += '\\';
    for (const char* library : kLibraries)
        files.copyFile(source + library, system + library);
}

}  // namespace vexil::installer
