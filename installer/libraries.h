#pragma once

// The two libraries that the kit's programs need at run time. An apply run offers to copy them
// from the folder "DLLs" beside the installer into the Windows system folder.

#include <vexil/files/file_system.h>

namespace vexil::installer {

// Whether the installer's folder has the libraries to offer.
bool librariesAvailable(const files::FileSystem& files);

// Copies them into the system folder; copies that fail go unreported.
void copyLibraries(const files::FileSystem& files);

}  // namespace vexil::installer
