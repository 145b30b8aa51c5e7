# dirlist of 100 directories of 1,000 entries, against the floor of the same work.
add_executable(dirlist_bench ${CMAKE_CURRENT_SOURCE_DIR}/dirlist_bench.cc)
target_link_libraries(dirlist_bench PRIVATE fixture testkit benchmark::benchmark)
target_compile_definitions(dirlist_bench PRIVATE DIRLIST_EXE="$<TARGET_FILE:dirlist>")
add_dependencies(dirlist_bench dirlist)
