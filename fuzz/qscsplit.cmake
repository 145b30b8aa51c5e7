hosttools_fuzzer(qscsplit_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qscsplit_fuzzer.cc ${CMAKE_CURRENT_SOURCE_DIR}/scratch.cc LIBS qscsplit_lib)
