# The Windows build inside the Linux test build: both .exe files of `make windows` (i686 and
# x86_64) and the probes, cross-built with mingw-w64 as projects of their own, and the suite that
# runs them under Wine (the 32-bit ones where Wine runs 32-bit programs). Included from
# adaptersheet/CMakeLists.txt.
#
# The ASan build leaves it out: the .exe files are not sanitised, and the release build already
# builds and runs them.
if(NOT VEXIL_BUILD_TESTS OR VEXIL_SANITIZE)
  return()
endif()

include(ExternalProject)
set(windows_build ${CMAKE_BINARY_DIR}/windows)
foreach(arch x86_64 i686)
  find_program(VEXIL_MINGW_${arch} ${arch}-w64-mingw32-g++)
  if(VEXIL_MINGW_${arch})
    set(launcher)
    if(VEXIL_CCACHE)
      set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${VEXIL_CCACHE})
    endif()
    # Always built: the sources are the Linux build's too, and Ninja there sees what changed. One
    # job each, beside the rest of the build.
    ExternalProject_Add(adaptersheet_windows_${arch}
      SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/windows
      BINARY_DIR ${windows_build}/${arch}
      CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake -DVEXIL_WINDOWS_ARCH=${arch}
                 -DCMAKE_BUILD_TYPE=Release -DVEXIL_HOME_PAGE=${VEXIL_HOME_PAGE} ${launcher}
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> -j1
      BUILD_ALWAYS ON
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS ${windows_build}/${arch}/AdapterSheet-${arch}.exe ${windows_build}/${arch}/adapter_probe.exe)
  else()
    message(STATUS "${arch}-w64-mingw32-g++ not found: AdapterSheet for Windows (${arch}) is not built")
  endif()
endforeach()

# One CTest test for the whole suite: it makes one Wine prefix and runs every case in it, on one
# virtual X server.
add_executable(adaptersheet_wine_test tests/wine_report_test.cpp)
target_link_libraries(adaptersheet_wine_test PRIVATE vexil_adaptersheet vexil_version vexil_test_support Qt6::Core
                      GTest::gtest GTest::gtest_main)
target_compile_definitions(adaptersheet_wine_test PRIVATE
  ADAPTERSHEET_WINDOWS_PROGRAM="${windows_build}/x86_64/AdapterSheet-x86_64.exe"
  ADAPTERSHEET_WINDOWS_PROBE="${windows_build}/x86_64/adapter_probe.exe"
  ADAPTERSHEET_WINDOWS_PROGRAM_32="${windows_build}/i686/AdapterSheet-i686.exe"
  ADAPTERSHEET_WINDOWS_PROBE_32="${windows_build}/i686/adapter_probe.exe")
foreach(arch x86_64 i686)
  if(TARGET adaptersheet_windows_${arch})
    add_dependencies(adaptersheet_wine_test adaptersheet_windows_${arch})
  endif()
endforeach()
find_program(VEXIL_XVFB_RUN xvfb-run)
if(VEXIL_XVFB_RUN)
  set(wine_test_command ${VEXIL_XVFB_RUN} -a $<TARGET_FILE:adaptersheet_wine_test>)
else()
  set(wine_test_command $<TARGET_FILE:adaptersheet_wine_test>)  # skips: no display
endif()
add_test(NAME adaptersheet.WineReportTest COMMAND ${wine_test_command})
set_tests_properties(adaptersheet.WineReportTest PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
