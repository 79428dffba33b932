// A test program of the Windows build, written apart from AdapterSheet's code so that the Wine
// test has a second opinion:
//   adapter_probe            prints every adapter's identity and caps fields as d3d8.dll gives
//                            them, one "name value" line each, numbers in decimal, reals with
//                            nine digits, text as it comes
//   adapter_probe run PROG   runs PROG and prints its exit code as the signed 32-bit number a
//                            Windows process returns, on a last line "exit code N"
//   adapter_probe resources PROG
//                            prints PROG's version resource as Windows reads it ("FileVersion
//                            a.b.c.d", then "ProductName", "ProductVersion" and "FileVersionText"
//                            from its strings) and the text of its application manifest

#include <windows.h>

#include <d3d8.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Takes 32-bit fields: unsigned long is 32 bits wide on Windows, so a DWORD or UINT fits exactly.
void line(const char* name, unsigned long value)
{
    std::printf("%s %lu\n", name, value);
}

// Nine significant digits are enough to get the same float back from the text, so a comparison
// loses nothing.
void real(const char* name, float value)
{
    std::printf("%s %.9g\n", name, static_cast<double>(value));
}

// The identifier's strings are fixed arrays. The length is bounded by the array size, so printing
// stops at the terminator or at the array's end, whichever comes first.
void text(const char* name, const char* value)
{
    std::printf("%s %.*s\n", name, static_cast<int>(strnlen(value, MAX_DEVICE_IDENTIFIER_STRING)), value);
}

// Returns 0 when every adapter was printed and 1 when there is no Direct3D object or a query
// fails. Lines printed before a failure stay in the output, so the status has to be looked at as
// well.
int printAdapters()
{
    using Create = IDirect3D8*(WINAPI*)(UINT);
    // The library is loaded by name at run time, so a system without d3d8.dll gets the "no
    // Direct3D object" line instead of a program that does not start.
    const HMODULE library = ::LoadLibraryW(L"d3d8.dll");
    // The step through void (*)() keeps GCC from warning about a cast between unlike function
    // types. WINAPI in the target type matters on 32-bit Windows, where it sets the calling
    // convention.
    const auto create =
        library ? reinterpret_cast<Create>(reinterpret_cast<void (*)()>(::GetProcAddress(library, "Direct3DCreate8")))
                : nullptr;
    IDirect3D8* direct3d = create ? create(D3D_SDK_VERSION) : nullptr;
    if (!direct3d) {
        std::printf("no Direct3D object\n");
        return 1;
    }
    const UINT count = direct3d->GetAdapterCount();
    line("adapters", count);
    for (UINT adapter = 0; adapter < count; ++adapter) {
        // Both structures are cleared afresh for each adapter, so nothing is carried over from the
        // one before.
        D3DADAPTER_IDENTIFIER8 id{};
        D3DCAPS8 caps{};
        if (direct3d->GetAdapterIdentifier(adapter, 0, &id) != D3D_OK ||
            direct3d->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, &caps) != D3D_OK) {
            std::printf("query failed at %u\n", adapter);
            direct3d->Release();
            return 1;
        }
        line("adapter", adapter);
        text("Driver", id.Driver);
        text("Description", id.Description);
        // HighPart is the signed half of a LARGE_INTEGER; the cast has its bits printed as an
        // unsigned number, like LowPart.
        line("DriverVersion.HighPart", static_cast<DWORD>(id.DriverVersion.HighPart));
        line("DriverVersion.LowPart", id.DriverVersion.LowPart);
        line("VendorId", id.VendorId);
        line("DeviceId", id.DeviceId);
        line("SubSysId", id.SubSysId);
        line("Revision", id.Revision);
        line("DeviceIdentifier.Data1", id.DeviceIdentifier.Data1);
        line("DeviceIdentifier.Data2", id.DeviceIdentifier.Data2);
        line("DeviceIdentifier.Data3", id.DeviceIdentifier.Data3);
        // Data4 is printed byte by byte, so the output does not depend on any choice of byte
        // order.
        for (int i = 0; i < 8; ++i)
            std::printf("DeviceIdentifier.Data4[%d] %u\n", i, id.DeviceIdentifier.Data4[i]);
        line("WHQLLevel", id.WHQLLevel);

// The field's own name becomes the printed name, so the two cannot drift apart. The cast also
// takes DeviceType, which is an enumeration.
#define VEXIL_COUNT(field) line(#field, static_cast<unsigned long>(caps.field))
// Floating-point fields need this one: VEXIL_COUNT would cut off the fraction, and a negative
// value has no defined result as an unsigned long.
#define VEXIL_REAL(field) real(#field, caps.field)
        VEXIL_COUNT(DeviceType);
        VEXIL_COUNT(AdapterOrdinal);
        VEXIL_COUNT(Caps);
        VEXIL_COUNT(Caps2);
        VEXIL_COUNT(PresentationIntervals);
        VEXIL_COUNT(CursorCaps);
        VEXIL_COUNT(DevCaps);
        VEXIL_COUNT(PrimitiveMiscCaps);
        VEXIL_COUNT(RasterCaps);
        VEXIL_COUNT(ZCmpCaps);
        VEXIL_COUNT(SrcBlendCaps);
        VEXIL_COUNT(DestBlendCaps);
        VEXIL_COUNT(AlphaCmpCaps);
        VEXIL_COUNT(ShadeCaps);
        VEXIL_COUNT(TextureCaps);
        VEXIL_COUNT(TextureFilterCaps);
        VEXIL_COUNT(CubeTextureFilterCaps);
        VEXIL_COUNT(VolumeTextureFilterCaps);
        VEXIL_COUNT(TextureAddressCaps);
        VEXIL_COUNT(VolumeTextureAddressCaps);
        VEXIL_COUNT(LineCaps);
        VEXIL_COUNT(MaxTextureWidth);
        VEXIL_COUNT(MaxTextureHeight);
        VEXIL_COUNT(MaxVolumeExtent);
        VEXIL_COUNT(MaxTextureRepeat);
        VEXIL_COUNT(MaxTextureAspectRatio);
        VEXIL_COUNT(MaxAnisotropy);
        VEXIL_REAL(MaxVertexW);
        VEXIL_REAL(GuardBandLeft);
        VEXIL_REAL(GuardBandTop);
        VEXIL_REAL(GuardBandRight);
        VEXIL_REAL(GuardBandBottom);
        VEXIL_REAL(ExtentsAdjust);
        VEXIL_COUNT(StencilCaps);
        VEXIL_COUNT(FVFCaps);
        VEXIL_COUNT(TextureOpCaps);
        VEXIL_COUNT(MaxTextureBlendStages);
        VEXIL_COUNT(MaxSimultaneousTextures);
        VEXIL_COUNT(VertexProcessingCaps);
        VEXIL_COUNT(MaxUserClipPlanes);
        VEXIL_COUNT(MaxVertexBlendMatrices);
        VEXIL_COUNT(MaxVertexBlendMatrixIndex);
        VEXIL_REAL(MaxPointSize);
        VEXIL_COUNT(MaxPrimitiveCount);
        VEXIL_COUNT(MaxVertexIndex);
        VEXIL_COUNT(MaxStreams);
        VEXIL_COUNT(MaxStreamStride);
        // Printed as the raw number, not as major and minor: vertex shader version 1.1 is
        // 0xFFFE0101 and appears as 4294836481.
        VEXIL_COUNT(VertexShaderVersion);
        VEXIL_COUNT(MaxVertexShaderConst);
        VEXIL_COUNT(PixelShaderVersion);
        VEXIL_REAL(MaxPixelShaderValue);
#undef VEXIL_COUNT
#undef VEXIL_REAL
    }
    direct3d->Release();
    return 0;
}

// The return value says only whether PROG could be started and waited for. PROG's own result is in
// the printed line, so a PROG that fails still gives 0 here.
int printExitCode(const char* program)
{
    // MAX_PATH already counts the terminator, so the two extra characters are for the quotes,
    // which keep a path with spaces in one piece.
    char commandLine[MAX_PATH + 2];
    std::snprintf(commandLine, sizeof commandLine, "\"%s\"", program);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Handles are inherited so that PROG can write to the same standard output, ahead of the exit
    // code line.
    if (!::CreateProcessA(nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("\ncannot start %s: error %lu\n", program, ::GetLastError());
        return 1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    // Asked for only after the wait: a process that is still running reports STILL_ACTIVE instead
    // of its exit code.
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    std::fflush(stdout);
    // Windows hands the code back unsigned; the cast to LONG turns 4294967292 into -4.
    std::printf("exit code %ld\n", static_cast<long>(static_cast<LONG>(code)));
    return 0;
}

void printVersionString(const std::vector<char>& block, const char* name, const char* shownAs)
{
    char path[128];
    // The strings are filed under a language and code page, here 0409 and 04B0. A string stored
    // only under another pair is not found and prints no line.
    std::snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", name);
    // Will point into block, so there is nothing to free and it is valid only as long as block is.
    char* text = nullptr;
    UINT length = 0;
    if (::VerQueryValueA(block.data(), path, reinterpret_cast<void**>(&text), &length) && length > 0)
        std::printf("%s %s\n", shownAs, text);
}

int printResources(const char* program)
{
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(program, &ignored);
    std::vector<char> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The order matters: a size of 0 stops before anything is read, and fixed is set only once the
    // block has been filled.
    if (size == 0 || !::GetFileVersionInfoA(program, 0, size, block.data()) ||
        !::VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length)) {
        std::printf("no version resource\n");
        return 1;
    }
    // Each 32-bit half holds two numbers, the higher in the upper 16 bits: 0x00010002 gives "1.2".
    std::printf("FileVersion %lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16, fixed->dwFileVersionMS & 0xFFFF,
                fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF);
    printVersionString(block, "ProductName", "ProductName");
    printVersionString(block, "ProductVersion", "ProductVersion");
    // Shown under another name because "FileVersion" already stands for the numeric version above;
    // the two are stored separately and can differ.
    printVersionString(block, "FileVersion", "FileVersionText");

    // Mapped as data only: PROG's code is not run and the libraries it needs are not loaded.
    const HMODULE module = ::LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Resource type 24 is RT_MANIFEST, and number 1 is where a program keeps its own manifest.
    const HRSRC manifest = module ? ::FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)) : nullptr;
    const HGLOBAL loaded = manifest ? ::LoadResource(module, manifest) : nullptr;
    if (!loaded) {
        std::printf("no manifest\n");
        return 1;
    }
    // Written by size because a resource has no terminating zero.
    std::fwrite(::LockResource(loaded), 1, ::SizeofResource(module, manifest), stdout);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // A mode is taken only with exactly one program after it; any other command line falls through
    // to the adapter listing.
    if (argc == 3 && std::strcmp(argv[1], "run") == 0)
        return printExitCode(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "resources") == 0)
        return printResources(argv[2]);
    return printAdapters();
}
