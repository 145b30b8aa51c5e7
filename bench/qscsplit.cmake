# qscsplit on a 32,767-record USER.LST against a durable copy of the same file.
add_executable(qscsplit_bench ${CMAKE_CURRENT_SOURCE_DIR}/qscsplit_bench.cc)
target_link_libraries(qscsplit_bench PRIVATE fixture testkit benchmark::benchmark)
target_compile_definitions(qscsplit_bench PRIVATE QSCSPLIT_EXE="$<TARGET_FILE:qscsplit>")
add_dependencies(qscsplit_bench qscsplit)
