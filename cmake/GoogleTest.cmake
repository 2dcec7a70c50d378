# GoogleTest for the test binaries: the installed one where it fits the target, else built
# here from the sources of Debian's googletest package (as for the Windows cross build).
set(VELMORA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
    "GoogleTest sources, used when no installed GoogleTest fits the target")
find_package(GTest QUIET)
if(NOT GTest_FOUND)
  if(NOT EXISTS ${VELMORA_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest for this target, and no sources in "
                        "${VELMORA_GOOGLETEST_SOURCE} (Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # Its own CMake files name the targets GTest::gtest and GTest::gtest_main.
  add_subdirectory(${VELMORA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)

# A test program's own files build at -O1: their code checks the modules, it is not what
# runs fast, and -O3 doubles their build time. The modules they link keep the build's
# optimisation.
function(velmora_test_code target)
  target_compile_options(${target} PRIVATE -O1)
endfunction()

# A test program of many files parses their common headers once.
function(velmora_test_headers target)
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h> <algorithm> <filesystem> <optional> <string> <vector>)
endfunction()
