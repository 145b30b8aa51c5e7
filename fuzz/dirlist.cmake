# dirlist's lines over any entry, and their reading back by dirfeed's word rules.
hosttools_fuzzer(dirlist_lines_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dirlist_lines_fuzzer.cc LIBS dirlist_lib dirfeed_lib)
