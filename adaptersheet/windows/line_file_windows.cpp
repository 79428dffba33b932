// The Windows build's whole writes and deletion (line_file.h), through the system's file calls so
// that every failure is seen: the open, each write and the close.

#include "line_file.h"

#include <windows.h>

#include <string>

namespace vexil::adaptersheet {
namespace {

// File names are UTF-8 (from the UTF-16 command line): the wide calls take them whatever the
// code page.
std::wstring wide(const char* path)
{
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path, -1, text.data(), size);
    text.pop_back();  // the terminator
    return text;
}

// Only files on disk are written: a name that leads to a device, pipe or console is refused. A
// file with the read-only attribute cannot be opened for writing, so it is left as it is.
HANDLE openDiskFile(const char* path, DWORD access, DWORD disposition)
{
    const std::wstring name = wide(path);
    if (name.empty())
        return INVALID_HANDLE_VALUE;
    const HANDLE file =
        ::CreateFileW(name.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && ::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// The bytes into a new file beside `path`, flushed, then moved over it; the old file stays as it
// was when anything fails, a read-only one included.
WriteResult replaceWhole(const char* path, std::string_view bytes)
{
    const std::wstring target = wide(path);
    if (target.empty())
        return WriteResult::notOpened;
    // A name of that form already there (left by a run that was killed, or someone's own file) is
    // not ours to take or to remove: the next one is tried.
    std::wstring part;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        part = target + L".part" + (attempt == 0 ? std::wstring() : std::to_wstring(attempt));
        file = ::CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return WriteResult::notOpened;
    bool written = true;
    while (written && !bytes.empty()) {
        DWORD done = 0;
        const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        written = ::WriteFile(file, bytes.data(), chunk, &done, nullptr) && done != 0;
        bytes.remove_prefix(done);
    }
    written = ::FlushFileBuffers(file) && written;
    written = ::CloseHandle(file) && written;
    if (written && ::MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return WriteResult::written;
    ::DeleteFileW(part.c_str());
    return WriteResult::notOpened;
}

}  // namespace

WriteResult writeFile(const char* path, std::string_view bytes, WriteMode mode)
{
    if (mode == WriteMode::ReplaceWhole)
        return replaceWhole(path, bytes);
    // Replacing empties the file only once it is open and known to be a file on disk; appending
    // needs one that exists (FILE_APPEND_DATA writes every block at its end).
    const HANDLE file = mode == WriteMode::Replace ? openDiskFile(path, GENERIC_WRITE, OPEN_ALWAYS)
                                                   : openDiskFile(path, FILE_APPEND_DATA, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return WriteResult::notOpened;
    if (mode == WriteMode::Replace && !::SetEndOfFile(file)) {
        ::CloseHandle(file);
        return WriteResult::notOpened;
    }

    bool written = true;
    while (!bytes.empty()) {
        DWORD done = 0;
        const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        if (!::WriteFile(file, bytes.data(), chunk, &done, nullptr) || done == 0) {
            written = false;
            break;
        }
        bytes.remove_prefix(done);
    }
    const bool closed = ::CloseHandle(file) != 0;
    return written && closed ? WriteResult::written : WriteResult::notWritten;
}

bool deleteFile(const char* path)
{
    // DeleteFileW refuses a folder of that name, as unlink does.
    const std::wstring name = wide(path);
    return !name.empty() && ::DeleteFileW(name.c_str()) != 0;
}

}  // namespace vexil::adaptersheet
