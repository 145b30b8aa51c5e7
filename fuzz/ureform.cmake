hosttools_fuzzer(ureform_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ureform_fuzzer.cc ${CMAKE_CURRENT_SOURCE_DIR}/scratch.cc LIBS ureform_lib)
