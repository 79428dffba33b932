#include "libraries.h"

#include <string>

namespace vexil::installer {

namespace {

const char* const kLibraries[] = {"D3DX81ab.dll", "MPPSDK.dll"};

std::string sourceFolder(const files::FileSystem& files)
{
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
    // A copy that fails goes unreported: the kit's libraries may be put in place by hand.
    for (const char* library : kLibraries)
        (void)files.copyFile(source + library, system + library);
}

}  // namespace vexil::installer
