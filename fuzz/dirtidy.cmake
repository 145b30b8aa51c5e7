hosttools_fuzzer(dirtidy_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dirtidy_fuzzer.cc ${CMAKE_CURRENT_SOURCE_DIR}/scratch.cc LIBS dirtidy_lib fixture)
