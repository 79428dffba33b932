# Cross build for Windows with Debian's mingw-w64 compilers:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVEXIL_WINDOWS_ARCH=i686|x86_64 ...
# i686 gives the 32-bit program the tools were made for; x86_64 one that a 64-bit Wine runs.
set(VEXIL_WINDOWS_ARCH "x86_64" CACHE STRING "Windows processor: i686 or x86_64")
set_property(CACHE VEXIL_WINDOWS_ARCH PROPERTY STRINGS i686 x86_64)
# try_compile projects read this file again and need the architecture too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXIL_WINDOWS_ARCH)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VEXIL_WINDOWS_ARCH})
set(VEXIL_MINGW_TRIPLE ${VEXIL_WINDOWS_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${VEXIL_MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VEXIL_MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${VEXIL_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VEXIL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-times and winpthread inside the .exe: it runs alone, with no DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
