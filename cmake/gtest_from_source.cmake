# GoogleTest built from its sources for a cross build (Debian's googletest
# package puts them under /usr/src/googletest), under the names that
# find_package(GTest) gives a native build.
set(HOSTTOOLS_GTEST_SOURCE "/usr/src/googletest" CACHE PATH
    "GoogleTest source tree used when cross-compiling")
if(NOT EXISTS "${HOSTTOOLS_GTEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "GoogleTest sources not found in ${HOSTTOOLS_GTEST_SOURCE} "
                      "(Debian: apt-get install googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory("${HOSTTOOLS_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
foreach(lib gtest gtest_main)
  if(NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()
