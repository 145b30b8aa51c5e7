# Install rules and packages: every program of HOSTTOOLS_PROGRAMS with its
# manual page man/<program>.1, and the README.
include(GNUInstallDirs)

install(TARGETS ${HOSTTOOLS_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
  list(TRANSFORM HOSTTOOLS_PROGRAMS PREPEND ${PROJECT_SOURCE_DIR}/man/ OUTPUT_VARIABLE pages)
  list(TRANSFORM pages APPEND .1)
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# The README, which the manual pages point to (the measured times are
# there only): beside the programs in the zip, under share/doc elsewhere.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME hosttools)
set(CPACK_PACKAGE_VENDOR "hosttools")
set(CPACK_PACKAGE_CONTACT "BBS sysop utilities <sysop@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Sysop utilities for a DOS-era BBS's data files: subroll, dirfeed, qscsplit, ureform, hostdump, dirtidy, dirlist")
set(CPACK_PACKAGE_DESCRIPTION
    "Console programs that list a BBS's message bases, import FILES.BBS lists into file
directories and list them again, and convert its user list and quick-scan files to the newer layout,
reading and writing the BBS's binary data files byte for byte; and one that shows,
compares and checks any of those files field by field.")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# subroll hands its page to the print command, dirfeed the archives that
# libarchive cannot read to 7-Zip; each is wanted, not required.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client, 7zip")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
else()
  set(CPACK_GENERATOR DEB)
endif()
include(CPack)
