#pragma once

// Whole writes to small files through plain system calls, so every failure is seen: the open,
// each write and the close.

#include <string_view>

namespace vexil::adaptersheet {

enum class WriteMode {
    Replace,       // create the file, or empty the one there
    Append,        // add to the end of a file that exists; a missing file is not created anew
    ReplaceWhole,  // written beside the file and renamed over it: a failure leaves the old file
};

enum class WriteResult {
    written,     // all of the bytes reached the file
    notOpened,   // the file could not be opened for writing; it is as it was
    notWritten,  // it was opened (and, to replace it, emptied), but not all of the bytes arrived
};               // (never for ReplaceWhole: what is not written whole is not written at all)

// Opens `path`, writes all of `bytes`, closes it. Only regular files are written. A link is
// followed when it belongs to the user or root; one of anyone else is refused. An existing file
// without any write bit is read-only, for root too: it is neither replaced nor appended to.
WriteResult writeFile(const char* path, std::string_view bytes, WriteMode mode);

// Deletes the file `path`; a folder of that name is left alone and counts as a failure.
bool deleteFile(const char* path);

}  // namespace vexil::adaptersheet
