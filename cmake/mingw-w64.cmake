# Cross build for 64-bit Windows with MinGW-w64 (Debian g++-mingw-w64-x86-64).
# The programs are linked statically so that each .exe runs with no DLL
# beside it. Tests run under Wine: CTest starts every test program through
# the emulator below, with a Wine prefix of its own in the build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HOSTTOOLS_MINGW x86_64-w64-mingw32)
# The posix thread model: GoogleTest needs std::mutex, which the win32 model
# of this compiler lacks. The programs use no threads; -static links the
# thread library in, so no DLL is needed either way.
set(CMAKE_C_COMPILER ${HOSTTOOLS_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HOSTTOOLS_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${HOSTTOOLS_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${HOSTTOOLS_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# GCC 12 warns falsely of overlapping copies inside std::string::replace
# when it inlines it at -O3 (GCC bug 105329); the native builds, at -O2,
# keep the warning.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# Wine: a prefix of our own (it must be writable), no debug chatter, no
# display; cmake/wine-run sets these up and starts /usr/lib/wine/wine64.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;${CMAKE_BINARY_DIR}/wine")
# Test programs are listed when CTest runs them, not while building, so a
# build needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Setting a Wine prefix up takes a while; do it once here rather than in
# the first test, which would run into CTest's time limit for listing tests.
# (Not for CMake's own trial builds, which load this file too.)
get_property(hosttools_trial GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT hosttools_trial AND NOT EXISTS "${CMAKE_BINARY_DIR}/wine/system.reg" AND EXISTS /usr/lib/wine/wine64)
  message(STATUS "Setting up the Wine prefix ${CMAKE_BINARY_DIR}/wine")
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/wine-run" "${CMAKE_BINARY_DIR}/wine" --setup)
endif()

# libarchive, which dirfeed reads archives with: cross-built once from
# Debian's source package into build/libarchive-mingw by
# tools/libarchive-mingw (its configure runs a test program under the Wine
# prefix above), and found there.
get_filename_component(HOSTTOOLS_LIBARCHIVE_MINGW "${CMAKE_CURRENT_LIST_DIR}/../build/libarchive-mingw" ABSOLUTE)
if(NOT hosttools_trial)
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../tools/libarchive-mingw"
                          "${HOSTTOOLS_LIBARCHIVE_MINGW}" "${CMAKE_BINARY_DIR}/wine"
                  RESULT_VARIABLE hosttools_status)
  if(NOT hosttools_status EQUAL 0)
    message(FATAL_ERROR "libarchive for Windows could not be built (tools/libarchive-mingw)")
  endif()
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${HOSTTOOLS_LIBARCHIVE_MINGW}")
