#include <vexil/d3d/system_direct3d.h>

namespace vexil::d3d {
namespace {

using Direct3DCreate8Function = IDirect3D8*(WINAPI*)(UINT);

// The library is opened at run time rather than imported: a missing or disabled d3d8.dll then
// yields "no Direct3D object", which the program reports, instead of a program the system refuses
// to start with a loader message of its own. It is looked for where the loader looks for an
// import (beside the program, then the system folder), never in the current folder.
HMODULE openDirect3DLibrary()
{
    HMODULE library =
        ::LoadLibraryExW(L"d3d8.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library || ::GetLastError() != ERROR_INVALID_PARAMETER)
        return library;
    // A system that predates those search flags: the system folder's copy by its full path.
    wchar_t path[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(path, MAX_PATH);
    constexpr wchar_t name[] = L"\\d3d8.dll";
    if (length == 0 || length + sizeof name / sizeof name[0] > MAX_PATH)
        return nullptr;
    for (std::size_t i = 0; i < sizeof name / sizeof name[0]; ++i)
        path[length + i] = name[i];
    return ::LoadLibraryW(path);
}

Direct3DCreate8Function findDirect3DCreate8()
{
    // Kept open for the rest of the process: objects it made may be released at any time.
    const HMODULE library = openDirect3DLibrary();
    if (!library)
        return nullptr;
    // GetProcAddress returns a generic function pointer; the entry's real type is the one above.
    return reinterpret_cast<Direct3DCreate8Function>(
        reinterpret_cast<void (*)()>(::GetProcAddress(library, "Direct3DCreate8")));
}

}  // namespace

IDirect3D8* createSystemDirect3D(UINT sdkVersion)
{
    static const Direct3DCreate8Function create = findDirect3DCreate8();
    return create ? create(sdkVersion) : nullptr;
}

}  // namespace vexil::d3d
