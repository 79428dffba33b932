#pragma once

// Whole writes to small files through plain system calls, so every failure is seen: the open,
// each write and the close.

#include <string_view>

namespace vexil::adaptersheet {

enum class WriteMode {
    Replace,  // create the file, or empty the one there
    Append,   // add to the end of a file that exists; a missing file is not created anew
};

// Opens `path`, writes all of `bytes`, closes it. True only when all of it reached the file.
bool writeFile(const char* path, std::string_view bytes, WriteMode mode);

// Deletes the file `path`; a folder of that name is left alone and counts as a failure.
bool deleteFile(const char* path);

}  // namespace vexil::adaptersheet
