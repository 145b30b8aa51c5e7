add_executable(dirfeed_bench ${CMAKE_CURRENT_SOURCE_DIR}/dirfeed_bench.cc)
target_link_libraries(dirfeed_bench PRIVATE dirfeed_lib fixture benchmark::benchmark)
