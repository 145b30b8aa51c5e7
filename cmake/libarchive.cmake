# libarchive for dirfeed, which reads the descriptions inside archives:
# Debian's libarchive-dev on Linux; on Windows the static library that
# tools/libarchive-mingw cross-builds (see cmake/mingw-w64.cmake), with the
# static zlib it was built against, so that each .exe needs no DLL.
find_package(LibArchive REQUIRED)
if(WIN32)
  find_library(HOSTTOOLS_ZLIB_STATIC NAMES libz.a REQUIRED)
  set_property(TARGET LibArchive::LibArchive APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC)
  set_property(TARGET LibArchive::LibArchive APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${HOSTTOOLS_ZLIB_STATIC})
endif()
