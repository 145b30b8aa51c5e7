# The listing over any CONFIG.DAT and SUBS.DAT bytes.
hosttools_fuzzer(subroll_listing_fuzzer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/subroll_listing_fuzzer.cc LIBS subroll_lib)
