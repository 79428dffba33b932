# Helpers shared by every folder's CMakeLists.txt.
include(GoogleTest)

# Real files that no one here wrote live beside the checkout; tests skip when it is absent.
get_filename_component(VEXIL_TESTDATA_DIR "${CMAKE_SOURCE_DIR}/../shared/testdata" ABSOLUTE)

# vexil_add_test(NAME name SOURCES ... LIBS ... [TIMEOUT seconds])
# One GoogleTest executable; each test case becomes a CTest test with a timeout,
# run headless with Qt's offscreen platform. CTest names begin with the module (the folder
# without platform/ and tests/), so that `ctest -R viewer` finds the viewer's tests.
function(vexil_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT VEXIL_BUILD_TESTS)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  file(RELATIVE_PATH module ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^platform/" "" module "${module}")
  string(REGEX REPLACE "/tests$" "" module "${module}")
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} vexil_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE VEXIL_TESTDATA_DIR="${VEXIL_TESTDATA_DIR}")
  # Tests have no forms of their own; they include the generated form headers of the program
  # library they link.
  set_target_properties(${T_NAME} PROPERTIES AUTOUIC OFF)
  # Rows are named by RowName; without NO_PRETTY_VALUES CMake would append the parameter's printed
  # bytes to every name that does not end in a row number.
  gtest_discover_tests(${T_NAME}
    TEST_PREFIX "${module}." DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# vexil_add_program(NAME executable LIBRARY library SOURCES ... [LIBS ...] [PRIVATE_INCLUDES ...]
#                   [NEEDS_DISPLAY])
# A program is its window and logic in a library that the tests link, and main.cpp. The folder's
# own headers and the generated form headers are found from the library's users; PRIVATE_INCLUDES
# are folders only the library itself reads. A test runs the program with --help, --version and a
# bad option. NEEDS_DISPLAY marks a windowed program: a test starts it without a display and
# expects the one-line message and exit code 1, and Qt's own options must keep working.
function(vexil_add_program)
  cmake_parse_arguments(P "NEEDS_DISPLAY" "NAME;LIBRARY" "SOURCES;LIBS;PRIVATE_INCLUDES" ${ARGN})
  add_library(${P_LIBRARY} STATIC ${P_SOURCES})
  target_include_directories(${P_LIBRARY} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                             ${CMAKE_CURRENT_BINARY_DIR}/${P_LIBRARY}_autogen/include)
  if(P_PRIVATE_INCLUDES)
    target_include_directories(${P_LIBRARY} PRIVATE ${P_PRIVATE_INCLUDES})
  endif()
  target_link_libraries(${P_LIBRARY} PUBLIC ${P_LIBS} PRIVATE vexil_version)
  add_executable(${P_NAME} main.cpp)
  target_link_libraries(${P_NAME} PRIVATE ${P_LIBRARY})
  file(RELATIVE_PATH module ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(VEXIL_BUILD_TESTS)
    set(windowed "")
    if(P_NEEDS_DISPLAY)
      set(windowed windowed)
    endif()
    add_test(NAME ${module}.command_line
             COMMAND bash ${PROJECT_SOURCE_DIR}/platform/app/tests/check_command_line.sh $<TARGET_FILE:${P_NAME}>
                     ${P_NAME} ${PROJECT_VERSION} ${windowed})
    set_tests_properties(${module}.command_line PROPERTIES TIMEOUT 60)
  endif()
  if(P_NEEDS_DISPLAY AND VEXIL_BUILD_TESTS)
    add_test(NAME ${module}.needs_display
             COMMAND bash ${PROJECT_SOURCE_DIR}/platform/app/tests/run_without_display.sh $<TARGET_FILE:${P_NAME}>
                     ${P_NAME})
    set_tests_properties(${module}.needs_display PROPERTIES TIMEOUT 30)
  endif()
endfunction()
