# dirtidy --missing --sizes on a directory of 32,767 entries against the floor of the same work.
add_executable(dirtidy_bench ${CMAKE_CURRENT_SOURCE_DIR}/dirtidy_bench.cc)
target_link_libraries(dirtidy_bench PRIVATE hostrec fixture testkit benchmark::benchmark)
target_compile_definitions(dirtidy_bench PRIVATE DIRTIDY_EXE="$<TARGET_FILE:dirtidy>")
add_dependencies(dirtidy_bench dirtidy)
