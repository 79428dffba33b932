#include "standard_output.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vexil::adaptersheet {

bool namesStandardOutput(const std::string& path)
{
    struct stat named {
    }, standardOutput{};
    // Only looked at, never opened: a pipe or terminal is not waited on.
    return ::fstat(STDOUT_FILENO, &standardOutput) == 0 && ::stat(path.c_str(), &named) == 0 &&
           named.st_dev == standardOutput.st_dev && named.st_ino == standardOutput.st_ino;
}

}  // namespace vexil::adaptersheet
