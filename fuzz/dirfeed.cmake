hosttools_fuzzer(dirfeed_list_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dirfeed_list_fuzzer.cc LIBS dirfeed_lib)
hosttools_fuzzer(dirfeed_align_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dirfeed_align_fuzzer.cc LIBS dirfeed_lib)
hosttools_fuzzer(dirfeed_load_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dirfeed_load_fuzzer.cc ${CMAKE_CURRENT_SOURCE_DIR}/scratch.cc LIBS dirfeed_lib fixture)
hosttools_fuzzer(dirfeed_dialect_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dirfeed_dialect_fuzzer.cc LIBS dirfeed_lib)
