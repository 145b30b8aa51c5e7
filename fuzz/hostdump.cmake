hosttools_fuzzer(hostdump_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hostdump_fuzzer.cc ${CMAKE_CURRENT_SOURCE_DIR}/scratch.cc LIBS hostdump_lib)
