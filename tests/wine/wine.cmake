# The tests of a Windows build: GoogleTest built from Debian's source (Debian
# has no library built for Windows; it names its targets GTest:: as the
# installed package does), and every test run under Wine, on a
# prefix this build makes for the run and removes after it (wine.sh).

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(library gtest gtest_main gmock gmock_main)
  # Its headers are system headers to the tests, as installed ones are on
  # Linux, so that the tests' warnings are the tests' own.
  get_target_property(dirs ${library} INTERFACE_INCLUDE_DIRECTORIES)
  set_property(TARGET ${library} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${dirs})
endforeach()

# Missing Wine fails the configure rather than every test.
foreach(program wine wineboot wineserver)
  find_program(TEVRIN_${program} ${program} REQUIRED)
endforeach()
set(TEVRIN_WINE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/wine.sh)
set(TEVRIN_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine)
# A 32-bit build's tests on a 32-bit Windows, as the program was first made
# for; such a prefix is also made in less than half the time and space.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(TEVRIN_WINE_ENVIRONMENT "WINEPREFIX=${TEVRIN_WINE_PREFIX}" WINEARCH=win32)
else()
  set(TEVRIN_WINE_ENVIRONMENT "WINEPREFIX=${TEVRIN_WINE_PREFIX}" WINEARCH=win64)
endif()

# A test target made from here on runs under Wine when ctest runs it.
set(CMAKE_CROSSCOMPILING_EMULATOR ${TEVRIN_WINE_SCRIPT} run)

add_test(NAME wine_prefix_start COMMAND ${TEVRIN_WINE_SCRIPT} start)
add_test(NAME wine_prefix_end COMMAND ${TEVRIN_WINE_SCRIPT} end)
set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine_prefix_end PROPERTIES FIXTURES_CLEANUP wine)
set_tests_properties(wine_prefix_start wine_prefix_end PROPERTIES
  ENVIRONMENT "${TEVRIN_WINE_ENVIRONMENT}" TIMEOUT 300)

# tevrin_run_under_wine(<test>): <test> needs the prefix.
function(tevrin_run_under_wine test)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${TEVRIN_WINE_ENVIRONMENT})
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine)
endfunction()
