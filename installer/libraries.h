#pragma once

// The two libraries that the kit's programs need at run time. An apply run offers to copy them
// from the folder "DLLs" beside the installer into the Windows system folder.

#include <vexil/files/file_system.h>

#include <string>
#include <vector>

namespace vexil::installer {

// Whether the installer's folder has the libraries to offer.
bool librariesAvailable(const files::FileSystem& files);

// What became of one library, with the Windows paths it was copied from and to.
struct LibraryCopy {
    enum class Outcome { copied, kept, notFound, failed, skipped };
    Outcome outcome = Outcome::notFound;
    std::string from;
    std::string to;
    std::string reason;  // why a copy failed
};

// Copies them into the system folder, one after the other; a library that is already there
// with the same bytes is kept as it is. Without the first, none is copied (skipped). The window reports nothing of it; a script logs it.
std::vector<LibraryCopy> copyLibraries(const files::FileSystem& files);

// The log line of a script's --copy-libraries for one library.
std::string libraryLogLine(const LibraryCopy& copy);

}  // namespace vexil::installer
