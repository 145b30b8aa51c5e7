# dirfeed's two bulk imports, the program against the floor of the same work.
add_executable(dirfeed_bench ${CMAKE_CURRENT_SOURCE_DIR}/dirfeed_bench.cc)
target_link_libraries(dirfeed_bench PRIVATE dirfeed_lib fixture testkit benchmark::benchmark)
target_compile_definitions(dirfeed_bench PRIVATE DIRFEED_EXE="$<TARGET_FILE:dirfeed>")
add_dependencies(dirfeed_bench dirfeed)

# dirfeed reading descriptions out of archives, against its floor.
add_executable(dirfeed_diz_bench ${CMAKE_CURRENT_SOURCE_DIR}/dirfeed_diz_bench.cc)
target_link_libraries(dirfeed_diz_bench PRIVATE dirfeed_lib archives fixture testkit benchmark::benchmark)
target_compile_definitions(dirfeed_diz_bench PRIVATE DIRFEED_EXE="$<TARGET_FILE:dirfeed>")
add_dependencies(dirfeed_diz_bench dirfeed)

# The same CD-ROM import read with auto against format 2.
add_executable(dirfeed_auto_bench ${CMAKE_CURRENT_SOURCE_DIR}/dirfeed_auto_bench.cc)
target_link_libraries(dirfeed_auto_bench PRIVATE dirfeed_lib fixture testkit benchmark::benchmark)
target_compile_definitions(dirfeed_auto_bench PRIVATE DIRFEED_EXE="$<TARGET_FILE:dirfeed>")
add_dependencies(dirfeed_auto_bench dirfeed)
