/*
 * Completes file names that lack an extension.
 */
#include "dialogs.h"

namespace vexil::glowsmith {

std::string withDefaultExtension(const std::string& fileName, const std::string& extension)
{
    const std::size_t slash = fileName.find_last_of('/');
    // Dots in directories do not count: "/a.b/flare" with "BMP" becomes "/a.b/flare.BMP".
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (extension.empty() || fileName.find('.', nameStart) != std::string::npos)
        return fileName;
    return fileName + "." + extension;
}

}  // namespace vexil::glowsmith
