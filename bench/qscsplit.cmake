# qscsplit on a 32,767-record USER.LST against cp of the same file.
add_executable(qscsplit_bench ${CMAKE_CURRENT_SOURCE_DIR}/qscsplit_bench.cc
               ${PROJECT_SOURCE_DIR}/tests/support/testutil.cc)
target_include_directories(qscsplit_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(qscsplit_bench PRIVATE fixture)
target_compile_definitions(qscsplit_bench PRIVATE QSCSPLIT_EXE="$<TARGET_FILE:qscsplit>")
add_dependencies(qscsplit_bench qscsplit)
